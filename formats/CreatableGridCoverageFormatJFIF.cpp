/*
 * Declares the format's one save parameter, its quality, and vets it. The bounds published in the
 * definitions are the same constants that ValidateParameters tests against, so the two stay in
 * step.
 */
#include "formats/CreatableGridCoverageFormatJFIF.h"

#include <string>

#include "formats/SaveParameters.h"

using tamsor::raster::ParameterMap;

CreatableGridCoverageFormatJFIF::CreatableGridCoverageFormatJFIF() = default;
CreatableGridCoverageFormatJFIF::~CreatableGridCoverageFormatJFIF() = default;

std::vector<std::wstring> CreatableGridCoverageFormatJFIF::GetKeywords() { return {L"Export", L"JPG", L"JPEG"}; }

std::vector<tamsor::raster::CreatableGridCoverageFormat::ParameterDefinition>
CreatableGridCoverageFormatJFIF::GetParameterDefinitions(const boost::shared_ptr<tgrid::GriddedDataSource>&) {
  ParameterDefinition quality;
  quality.name = saveparams::kQuality;
  quality.type = 2;
  quality.defaultValue = saveparams::kDefaultQuality;
  quality.constraints[L"Min"] = saveparams::kMinQuality;
  quality.constraints[L"Max"] = saveparams::kMaxQuality;
  return {quality};
}

// An absent quality counts as valid. One out of range is reported through onError, if given, and
// erased from the caller's map, so that a later reader finds no quality instead of a bad one; the
// false result tells that this happened.
bool CreatableGridCoverageFormatJFIF::ValidateParameters(const boost::shared_ptr<tgrid::GriddedDataSource>&,
                                                         ParameterMap& parameters,
                                                         const std::function<void(const std::wstring&)>& onError) {
  unsigned long quality = 0;
  if (!tamsor::raster::extractCGCFParameter<unsigned long>(parameters, saveparams::kQuality, quality)) return true;
  if (quality >= saveparams::kMinQuality && quality <= saveparams::kMaxQuality) return true;
  if (onError) onError(L"Invalid quality specified (" + std::to_wstring(quality) + L").");
  parameters.erase(saveparams::kQuality);
  return false;
}
