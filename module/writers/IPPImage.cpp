/*
 * Holds what the image writers share: the source, path, quality and meter they are built with, and
 * the size and band count read from that source. Copies are memberwise, so a copied writer uses
 * the same source and meter and borrows the same path pointer. Writers call ReadGeometry first and
 * must know that source is set, since it is dereferenced there.
 */
#include "writers/IPPImage.h"

#include <cmath>
#include <limits>

namespace {

// Truncates a boundary extent to a 32-bit integer; extents outside that range
// (or NaN) give 0, which the writers refuse as an empty image.
int32_t TruncateExtent(double extent) {
  // The negated >= also catches NaN, which fails the comparison. 2147483647.9 still truncates to
  // 2147483647, while 2147483648.0 gives 0 instead of an undefined conversion.
  if (!(extent >= 0.0) || extent >= static_cast<double>(std::numeric_limits<int32_t>::max()) + 1.0) return 0;
  return static_cast<int32_t>(extent);
}

}  // namespace

IPPImage::IPPImage(boost::shared_ptr<tgrid::GriddedDataSource>& dataSource, const wchar_t* outputPath,
                   int jpegQuality, boost::shared_ptr<ProgressReporting::ProgressMeter> meter)
    : quality(jpegQuality), path(outputPath), progressMeter(meter), source(dataSource) {}

IPPImage::IPPImage(boost::shared_ptr<tgrid::GriddedDataSource>& dataSource, const wchar_t* outputPath,
                   boost::shared_ptr<ProgressReporting::ProgressMeter> meter)
    : quality(0), path(outputPath), progressMeter(meter), source(dataSource) {}

IPPImage::IPPImage(const IPPImage& other) = default;
IPPImage& IPPImage::operator=(const IPPImage& other) = default;

IPPImage::~IPPImage() {
  source.reset();
  progressMeter.reset();
}

ImageGeometry IPPImage::ReadGeometry() const {
  ImageGeometry geometry;
  std::vector<std::wstring> names;
  source->GetBandNames(names);
  geometry.bands = static_cast<int32_t>(names.size());
  boost::shared_ptr<tamsor::raster::Boundary> boundary = source->GetBoundary();
  geometry.width = TruncateExtent(boundary->GetWidth());
  geometry.height = TruncateExtent(boundary->GetHeight());
  return geometry;
}
