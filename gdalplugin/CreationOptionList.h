#pragma once
// GDAL's creation-option list (GDAL_DMD_CREATIONOPTIONLIST) of a format: its
// save parameters from the format's own definitions, then the preferences
// that creation options set.

#include <string>

#include "Formats.h"

std::string CreationOptionList(const OutputFormat& format);
