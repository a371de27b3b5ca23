#pragma once
// Warnings about what a saved file holds that common readers or side files cannot.

#include <string>
#include <vector>

#include "minihost/rasters/HostRaster.h"

// One line each: a source georeferenced by GCPs alone gets no world file; a
// JPEG over 65500 pixels a side is beyond libjpeg-based readers; a PNG over
// 1,000,000 pixels wide is beyond libpng-based readers' default.
std::vector<std::string> SavedFileWarnings(const minihost::HostRaster& source, bool png,
                                           const std::string& input, const std::string& output);
