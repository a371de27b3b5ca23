#include "SourceWarnings.h"

namespace {

// libjpeg's JPEG_MAX_DIMENSION and libpng's default user width limit.
const double kJpegReaderLimit = 65500;
const double kPngReaderWidthLimit = 1000000;

}  // namespace

void WarnAboutSavedFile(const minihost::HostRaster& source, const std::string& format,
                        const std::string& input, const std::string& output, FILE* out) {
  const minihost::Georeferencing& georeferencing = source.GetGeoreferencing();
  if (!georeferencing.gcps.empty() && !georeferencing.hasGeoTransform) {
    std::fprintf(out,
                 "warning: %s is georeferenced by %zu ground control points, kept in %s.aux.xml; no world "
                 "file is written, since a world file holds only an affine geotransform.\n",
                 input.c_str(), georeferencing.gcps.size(), output.c_str());
  }
  const boost::shared_ptr<tamsor::raster::Boundary> boundary = source.GetBoundary();
  const double width = boundary->GetWidth(), height = boundary->GetHeight();
  const bool png = format == "PNG";
  if (!png && (width > kJpegReaderLimit || height > kJpegReaderLimit)) {
    std::fprintf(out,
                 "warning: %s is %.0f x %.0f pixels; libjpeg-based readers, GDAL among them, read at most "
                 "65500 pixels a side.\n",
                 output.c_str(), width, height);
  }
  if (png && width > kPngReaderWidthLimit) {
    std::fprintf(out,
                 "warning: %s is %.0f pixels wide; libpng-based readers refuse rows of more than 1000000 "
                 "pixels unless their limit is raised.\n",
                 output.c_str(), width);
  }
}
