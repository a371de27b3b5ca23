#pragma once
// The minimal host's georeferencing records behind the opaque handles of
// host/Georeferencing.h, and the lookup of a raster's georeferencing.
// Implemented in Georeferencing.cpp.

#include <boost/shared_ptr.hpp>
#include <string>

#include "host/Boundary.h"
#include "host/Referencing.h"
#include "minihost/rasters/HostRaster.h"

// An affine transform x' = c[0] + c[1]·x + c[2]·y, y' = c[3] + c[4]·x + c[5]·y.
// When the transform was made as the inverse of known coefficients, those are
// kept so that inverting it again gives them back exactly.
struct txfr_XForm {
  double coefficients[6];
  bool hasExactInverse = false;
  double exactInverse[6];
};

// A projection: the OGC WKT of the map CRS and its ESRI WKT1 form.
struct tprj_Projection {
  std::string ogcWkt;
  std::string esriWkt;
};

namespace minihost {

// The georeferencing a raster's coordinate operation or boundary CRS carries;
// false when neither is one of the minimal host's.
bool FindGeoreferencing(const boost::shared_ptr<tamsor::raster::Boundary>& boundary,
                        const boost::shared_ptr<iso::referencing::operation::CoordinateOperation>& operation,
                        Georeferencing& georeferencing);

// The inverse of an affine transform; false when it is singular or not finite.
bool InvertAffine(const double in[6], double out[6]);

}  // namespace minihost
