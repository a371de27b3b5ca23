#pragma once
// Opening an input for saving, through GDAL's translate API when gdal_translate
// options are given.

#include <boost/shared_ptr.hpp>
#include <string>
#include <vector>

#include "host/GriddedDataSource.h"

// How each input is opened: GDAL's open options (-oo NAME=VALUE), the drivers
// that may open it (-if; any when none), and gdal_translate's options.
struct InputOpening {
  std::vector<std::string> openOptions, drivers, translateOptions;
};

// Checks gdal_translate options with GDAL's own parser and the -if names
// against GDAL's drivers; false with a message.
bool CheckInputOpening(const InputOpening& opening, std::string& message);

// The input as a host raster. With translate options, the in-memory VRT that
// GDALTranslate makes of it with them, which is read strip by strip like the
// file itself. GDAL's warnings about the request (a window outside the
// raster, ...) are raised as gdal_translate raises them. Raises TerrError with
// GDAL's message when the input cannot be opened or translated.
boost::shared_ptr<tgrid::GriddedDataSource> OpenInput(const std::string& input, const InputOpening& opening);
