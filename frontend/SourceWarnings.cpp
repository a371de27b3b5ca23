/*
 * Builds the warnings to show for a saved file from its source's georeferencing and size. The GCP
 * check applies to both formats, while png selects which reader limit is tested, so at most two
 * lines result.
 */
#include "SourceWarnings.h"

#include <cstdio>

namespace {

// libjpeg's JPEG_MAX_DIMENSION and libpng's default user width limit.
const double kJpegReaderLimit = 65500;
// Compared with the width only, since this limit concerns the length of a row.
const double kPngReaderWidthLimit = 1000000;

// Prints whole pixels: 70000 gives "70000", where std::to_string of a double would give
// "70000.000000".
std::string Pixels(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", value);
  return text;
}

}  // namespace

std::vector<std::string> SavedFileWarnings(const minihost::HostRaster& source, bool png,
                                           const std::string& input, const std::string& output) {
  std::vector<std::string> warnings;
  const minihost::Georeferencing& georeferencing = source.GetGeoreferencing();
  // A source that has a geotransform as well as GCPs draws no warning.
  if (!georeferencing.gcps.empty() && !georeferencing.hasGeoTransform) {
    warnings.push_back(input + " is georeferenced by " + std::to_string(georeferencing.gcps.size()) +
                       " ground control points, kept in " + output +
                       ".aux.xml; no world file is written, since a world file holds only an affine "
                       "geotransform.");
  }
  const boost::shared_ptr<tamsor::raster::Boundary> boundary = source.GetBoundary();
  const double width = boundary->GetWidth(), height = boundary->GetHeight();
  // One side over the limit is enough. Exactly 65500 passes; 65501 warns.
  if (!png && (width > kJpegReaderLimit || height > kJpegReaderLimit)) {
    warnings.push_back(output + " is " + Pixels(width) + " x " + Pixels(height) +
                       " pixels; libjpeg-based readers, GDAL among them, read at most 65500 pixels a side.");
  }
  if (png && width > kPngReaderWidthLimit) {
    warnings.push_back(
        output + " is " + Pixels(width) +
        " pixels wide; libpng-based readers refuse rows of more than 1000000 pixels unless their "
        "limit is raised.");
  }
  return warnings;
}
