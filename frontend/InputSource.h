#pragma once
// Opening an input for saving, through GDAL's translate API when gdal_translate
// options are given.

#include <boost/shared_ptr.hpp>
#include <string>
#include <vector>

#include "host/GriddedDataSource.h"

// Checks gdal_translate options with GDAL's own parser; false with its message.
bool CheckTranslateOptions(const std::vector<std::string>& options, std::string& message);

// The input as a host raster. With options, the in-memory VRT that
// GDALTranslate makes of it with them, which is read strip by strip like the
// file itself. Raises TerrError with GDAL's message when the input cannot be
// opened or translated.
boost::shared_ptr<tgrid::GriddedDataSource> OpenInput(const std::string& input,
                                                      const std::vector<std::string>& options);
