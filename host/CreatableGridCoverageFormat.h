#pragma once
// The host's base class of creatable raster formats, and its parameter reader.

#include <boost/any.hpp>
#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "GriddedDataSource.h"
#include "TerrException.h"
#include "Uri.h"

namespace tamsor {
namespace raster {

typedef std::map<std::wstring, boost::any> ParameterMap;

class CreatableGridCoverageFormat {
 public:
  struct ParameterDefinition {
    std::wstring name;
    int32_t type = 0;  // 2: held as unsigned long
    boost::any defaultValue;
    std::map<std::wstring, boost::any> constraints;  // "Min", "Max", inclusive
  };

  virtual bool SaveAs(boost::shared_ptr<tgrid::GriddedDataSource>& source, const urilib::URI& uri,
                      ParameterMap parameters) = 0;
  virtual std::vector<ParameterDefinition> GetParameterDefinitions(
      const boost::shared_ptr<tgrid::GriddedDataSource>& source) = 0;
  virtual bool ValidateParameters(const boost::shared_ptr<tgrid::GriddedDataSource>& source,
                                  ParameterMap& parameters,
                                  const std::function<void(const std::wstring&)>& onError) = 0;
  virtual std::vector<std::wstring> GetKeywords() = 0;
  virtual ~CreatableGridCoverageFormat() = default;
};

// Reads parameter key as a T. False when absent; a value of another type raises
// "Wrong type for value provided as parameter: <key>".
template <class T>
bool extractCGCFParameter(const ParameterMap& parameters, const std::wstring& key, T& out) {
  TerrException error("CreatableGridCoverageFormat", "tamsor::raster::extractCGCFParameter");
  ParameterMap::const_iterator found = parameters.find(key);
  if (found == parameters.end()) return false;
  try {
    out = boost::any_cast<T>(found->second);
  } catch (const boost::bad_any_cast&) {
    error.Throw(__LINE__, (L"Wrong type for value provided as parameter: " + key).c_str());
  }
  return true;
}

}  // namespace raster
}  // namespace tamsor
