#pragma once
// The minimal host's layer stack behind TstkLayerStackH: the auxiliary
// information gathered for one dataset until the stack is closed.
// Implemented in LayerStack.cpp.

#include <cstddef>
#include <string>

#include "minihost/sidefiles/AuxStore.h"

struct tstk_LayerStackS {
  std::wstring dataset;   // empty for a stack opened without layers: nothing is stored
  size_t layerCount = 0;  // the dataset's bands
  minihost::AuxDocument aux;
};

namespace minihost {

// Layer names are "<dataset>:Layer_<band>".
std::wstring LayerName(const std::wstring& dataset, size_t band);
std::wstring DatasetOfLayer(const std::wstring& layerName);

}  // namespace minihost
