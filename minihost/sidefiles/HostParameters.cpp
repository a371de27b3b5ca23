/*
 * Recognises the save parameter the host reads itself and treats statistics as wanted unless it
 * holds a bool false.
 */
#include "minihost/sidefiles/HostParameters.h"

#include <boost/any.hpp>

namespace minihost {

const wchar_t kStatisticsParameter[] = L"STATISTICS";

bool IsHostParameter(const std::wstring& name) { return name == kStatisticsParameter; }

bool StatisticsWanted(const tamsor::raster::ParameterMap& parameters) {
  const auto found = parameters.find(kStatisticsParameter);
  if (found == parameters.end()) return true;
  // The pointer form of any_cast gives null for another type instead of throwing, so a non-bool
  // value counts as wanted.
  const bool* wanted = boost::any_cast<bool>(&found->second);
  return wanted == nullptr || *wanted;
}

}  // namespace minihost
