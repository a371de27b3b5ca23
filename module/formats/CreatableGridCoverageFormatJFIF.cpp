/*
 * Describes the one save parameter of the JPEG format, its quality, and checks it against the same
 * limits it advertises: default 87, range 1 to 100. A rejected quality is erased from the caller's
 * map, so whoever reads the map afterwards finds none and has to fall back on another source.
 */
#include "formats/CreatableGridCoverageFormatJFIF.h"

#include <string>

#include "formats/SaveParameters.h"

using tamsor::raster::ParameterMap;

CreatableGridCoverageFormatJFIF::CreatableGridCoverageFormatJFIF() = default;
CreatableGridCoverageFormatJFIF::~CreatableGridCoverageFormatJFIF() = default;

std::vector<std::wstring> CreatableGridCoverageFormatJFIF::GetKeywords() {
  return {L"Export", L"JPG", L"JPEG"};
}

std::vector<tamsor::raster::CreatableGridCoverageFormat::ParameterDefinition>
CreatableGridCoverageFormatJFIF::GetParameterDefinitions(const boost::shared_ptr<tgrid::GriddedDataSource>&) {
  ParameterDefinition quality;
  quality.name = exportformats::kQuality;
  quality.type = exportformats::kUnsignedLongParameter;
  quality.defaultValue = exportformats::kDefaultQuality;
  quality.constraints[L"Min"] = exportformats::kMinQuality;
  quality.constraints[L"Max"] = exportformats::kMaxQuality;
  return {quality};
}

bool CreatableGridCoverageFormatJFIF::ValidateParameters(
    const boost::shared_ptr<tgrid::GriddedDataSource>&, ParameterMap& parameters,
    const std::function<void(const std::wstring&)>& onError) {
  unsigned long quality = 0;
  // When no quality can be extracted there is nothing to check, and the map passes unchanged.
  if (!tamsor::raster::extractCGCFParameter<unsigned long>(parameters, exportformats::kQuality, quality))
    return true;
  if (quality >= exportformats::kMinQuality && quality <= exportformats::kMaxQuality) return true;
  // onError may be empty, and calling an empty std::function would throw. A quality of 101 reports
  // "Invalid quality specified (101)."
  if (onError) onError(L"Invalid quality specified (" + std::to_wstring(quality) + L").");
  parameters.erase(exportformats::kQuality);
  return false;
}
