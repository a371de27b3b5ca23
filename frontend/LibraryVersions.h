#pragma once
// The versions of the libraries the saves run on, as this process loaded them.

#include <string>
#include <utility>
#include <vector>

// (library, version) for GDAL, libjpeg-turbo, libpng and Highway: GDAL's and
// libpng's as the loaded libraries report them; Highway's from the file the
// loader mapped (libhwy.so.1.0.3); libjpeg-turbo, which has no call for it,
// as built against, with the file the loader mapped.
std::vector<std::pair<std::string, std::string>> LibraryVersions();
