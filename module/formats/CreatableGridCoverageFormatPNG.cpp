/*
 * Gives the empty answers of a format without save parameters; validation neither changes the map
 * nor calls onError. The pixel limit and the reading of the block parameters belong to SaveAs,
 * which applies them through the save driver's table.
 */
#include "formats/CreatableGridCoverageFormatPNG.h"

CreatableGridCoverageFormatPNG::CreatableGridCoverageFormatPNG() = default;
CreatableGridCoverageFormatPNG::~CreatableGridCoverageFormatPNG() = default;

std::vector<std::wstring> CreatableGridCoverageFormatPNG::GetKeywords() { return {}; }

std::vector<tamsor::raster::CreatableGridCoverageFormat::ParameterDefinition>
CreatableGridCoverageFormatPNG::GetParameterDefinitions(const boost::shared_ptr<tgrid::GriddedDataSource>&) {
  return {};
}

bool CreatableGridCoverageFormatPNG::ValidateParameters(const boost::shared_ptr<tgrid::GriddedDataSource>&,
                                                        tamsor::raster::ParameterMap&,
                                                        const std::function<void(const std::wstring&)>&) {
  return true;
}
