#pragma once
// The PNG format: 8-bit grey or RGB with an alpha channel from the source's mask.

#include <boost/noncopyable.hpp>

#include "host/CreatableGridCoverageFormat.h"
#include "writers/ExportApi.h"

class EXPORTFORMATS_API CreatableGridCoverageFormatPNG : public tamsor::raster::CreatableGridCoverageFormat,
                                                         private boost::noncopyable {
 public:
  CreatableGridCoverageFormatPNG();
  ~CreatableGridCoverageFormatPNG() override;

  bool SaveAs(boost::shared_ptr<tgrid::GriddedDataSource>& source, const urilib::URI& uri,
              tamsor::raster::ParameterMap parameters) override;
  // None: the format has no save parameters.
  std::vector<ParameterDefinition> GetParameterDefinitions(
      const boost::shared_ptr<tgrid::GriddedDataSource>& source) override;
  // Accepts every map.
  bool ValidateParameters(const boost::shared_ptr<tgrid::GriddedDataSource>& source,
                          tamsor::raster::ParameterMap& parameters,
                          const std::function<void(const std::wstring&)>& onError) override;
  // None: the format is offered under no keyword.
  std::vector<std::wstring> GetKeywords() override;
};
