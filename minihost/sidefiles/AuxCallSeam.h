#pragma once
// Where the layer stacks and transfers report their calls to the tests and ask
// whether one is to fail. Only the build for tests (MINIHOST_TEST_SEAMS) asks;
// testing/AuxControl.cpp answers.

#include <string>

#include "host/CreatableGridCoverageFormat.h"

namespace minihost::seam {

// Records a call of name; true (with its message) when it is to fail.
bool TakeAuxFault(const std::string& name, std::wstring& message);
void RecordStatisticsParameters(const tamsor::raster::ParameterMap& parameters);

}  // namespace minihost::seam
