#pragma once
// The georeferencing the save tests give their sources.

#include "minihost/rasters/HostRaster.h"

namespace testsupport {

// UTM zone 33N (EPSG:32633), 10 m pixels, upper-left corner at (500000, 5200000).
minihost::Georeferencing Utm33();

}  // namespace testsupport
