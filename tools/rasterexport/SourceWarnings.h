#pragma once
// Warnings about what a saved file holds that common readers or side files cannot.

#include <cstdio>
#include <string>

#include "minihost/HostRaster.h"

// Prints to out, one line each: a source georeferenced by GCPs alone gets no
// world file; a JPEG over 65500 pixels a side is beyond libjpeg-based readers;
// a PNG over 1,000,000 pixels wide is beyond libpng-based readers' default.
// format is the CLI's: "PNG" for PNG, any other for JPEG.
void WarnAboutSavedFile(const minihost::HostRaster& source, const std::string& format,
                        const std::string& input, const std::string& output, FILE* out);
