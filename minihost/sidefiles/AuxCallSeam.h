#pragma once
// The layer stacks' and transfers' side of the test seam in testing/AuxControl.h
// (implemented in testing/AuxControl.cpp): every failable call is recorded, and
// fails when a test asked it to.

#include <string>

#include "host/CreatableGridCoverageFormat.h"

namespace minihost {

// Records a call of name; true (with its message) when it is to fail.
bool TakeAuxFault(const std::string& name, std::wstring& message);
void RecordStatisticsParameters(const tamsor::raster::ParameterMap& parameters);

}  // namespace minihost
