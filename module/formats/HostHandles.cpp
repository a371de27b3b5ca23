/*
 * Releases host lists and layer stacks, either from a destructor, which drops the error report, or
 * through Close, which hands it to the caller. A null pointer means nothing is owned.
 */
#include "formats/HostHandles.h"

namespace exportformats {

void TstrStringList::Delete() {
  if (list_ == nullptr) return;
  TerrErrorReportP report = nullptr;
  tstr_StringListDelete(list_, &report);
  terr_DeleteErrorReportEx(&report);
  list_ = nullptr;
}

TstkLayerStack::~TstkLayerStack() {
  if (handle_ == nullptr) return;
  TerrErrorReportP report = nullptr;
  if (close_) {
    tstk_LayerStackClose(handle_, &report);
  } else {
    tstk_LayerStackStructureDelete(handle_, &report);
  }
  terr_DeleteErrorReportEx(&report);
}

void TstkLayerStack::Close(TerrErrorReportHandle error) {
  if (handle_ == nullptr) return;
  if (close_) {
    tstk_LayerStackClose(handle_, error);
  } else {
    tstk_LayerStackStructureDelete(handle_, error);
  }
  // Cleared even when the host reported a failure, so the destructor does not release the handle
  // again.
  handle_ = nullptr;
}

}  // namespace exportformats
