#pragma once
// Save parameters that the host, not the module, reads: they reach the
// transfers in the map the module hands on, and the module ignores them.

#include <string>

#include "host/CreatableGridCoverageFormat.h"

namespace minihost {

// bool; false leaves the statistics out of the .aux.xml (default true).
extern const wchar_t kStatisticsParameter[];

bool IsHostParameter(const std::wstring& name);

// What parameters ask of the statistics.
bool StatisticsWanted(const tamsor::raster::ParameterMap& parameters);

}  // namespace minihost
