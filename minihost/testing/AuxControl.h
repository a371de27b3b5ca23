#pragma once
// Controls of the minimal host's layer stacks and auxiliary transfers for
// tests: failures on demand and a record of the calls made. Implemented in
// AuxControl.cpp, which answers the host side of the seam (sidefiles/AuxCallSeam.h).

#include <string>
#include <vector>

#include "host/CreatableGridCoverageFormat.h"

namespace minihost {

// The next call of the named function fails with message: tint_GetInit and the
// tstk_… calls leave an error report, the Transfer… statics throw TerrError.
// Names: "tint_GetInit", "tstk_LayerGetNames", "tstk_LayerStackOpen",
// "tstk_LayerStackClose", "tstk_LayerStackStructureDelete", "tstk_FileDestroy",
// "TransferGeoreferencing", "TransferStatisticsAndPyramids", "TransferAttributeTables",
// "TransferNonStandardObjects", "TransferBandNaming". Other names raise std::invalid_argument.
void FailNextAuxCall(const std::string& name, const std::wstring& message = L"Injected failure");
void ClearAuxFaults();

// The names above, in call order, since the last ClearAuxCallLog.
std::vector<std::string> AuxCallLog();
void ClearAuxCallLog();

// The parameters the last TransferStatisticsAndPyramids was given.
tamsor::raster::ParameterMap LastStatisticsParameters();

}  // namespace minihost
