#pragma once
// Save parameters that the host, not the module, reads: they reach the
// transfers in the map the module hands on, and the module ignores them.

#include <string>

#include "host/CreatableGridCoverageFormat.h"

namespace minihost {

// bool; false leaves the statistics out of the .aux.xml (default true).
extern const wchar_t kStatisticsParameter[];

bool IsHostParameter(const std::wstring& name);

// What parameters ask of the statistics; none while GDAL's auxiliary files are off.
bool StatisticsWanted(const tamsor::raster::ParameterMap& parameters);

// False when GDAL_PAM_ENABLED (a configuration option or the environment) is
// off: GDAL then neither reads nor writes .aux.xml files, and no save writes one.
bool AuxFilesEnabled();

}  // namespace minihost
