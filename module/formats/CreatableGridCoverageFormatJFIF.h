/*
 * Declares the JPEG implementation of the host's coverage format interface. The class adds no data
 * members: the quality travels in the parameter map handed to each call.
 */
#pragma once
// The JPEG/JFIF format: keywords, its quality parameter, validation and saving.

#include <boost/noncopyable.hpp>

#include "host/CreatableGridCoverageFormat.h"
#include "writers/ExportApi.h"

class EXPORTFORMATS_API CreatableGridCoverageFormatJFIF : public tamsor::raster::CreatableGridCoverageFormat,
                                                          private boost::noncopyable {
 public:
  CreatableGridCoverageFormatJFIF();
  ~CreatableGridCoverageFormatJFIF() override;

  // False means the image could not be written; a refused source leaves as an exception instead.
  bool SaveAs(boost::shared_ptr<tgrid::GriddedDataSource>& source, const urilib::URI& uri,
              tamsor::raster::ParameterMap parameters) override;
  std::vector<ParameterDefinition> GetParameterDefinitions(
      const boost::shared_ptr<tgrid::GriddedDataSource>& source) override;
  // parameters is also an output: an out-of-range quality is erased from it.
  bool ValidateParameters(const boost::shared_ptr<tgrid::GriddedDataSource>& source,
                          tamsor::raster::ParameterMap& parameters,
                          const std::function<void(const std::wstring&)>& onError) override;
  std::vector<std::wstring> GetKeywords() override;
};
