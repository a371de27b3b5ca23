#include "minihost/sidefiles/HostParameters.h"

#include <cpl_conv.h>
#include <cpl_string.h>

#include <boost/any.hpp>

namespace minihost {

const wchar_t kStatisticsParameter[] = L"STATISTICS";

bool IsHostParameter(const std::wstring& name) { return name == kStatisticsParameter; }

bool StatisticsWanted(const tamsor::raster::ParameterMap& parameters) {
  if (!AuxFilesEnabled()) return false;
  const auto found = parameters.find(kStatisticsParameter);
  if (found == parameters.end()) return true;
  const bool* wanted = boost::any_cast<bool>(&found->second);
  return wanted == nullptr || *wanted;
}

bool AuxFilesEnabled() { return CPLTestBool(CPLGetConfigOption("GDAL_PAM_ENABLED", "YES")); }

}  // namespace minihost
