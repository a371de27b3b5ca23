// The host's raster base types: boundaries, CRS and operation bases, data sources.

#include "host/Boundary.h"
#include "host/GriddedDataSource.h"
#include "host/Referencing.h"

namespace iso {
namespace referencing {
namespace crs {
CoordinateReferenceSystem::~CoordinateReferenceSystem() = default;
}  // namespace crs
namespace operation {
CoordinateOperation::~CoordinateOperation() = default;
}  // namespace operation
}  // namespace referencing
}  // namespace iso

namespace tamsor {
namespace raster {

GridCRS::~GridCRS() = default;

Boundary::~Boundary() = default;

GridBoundary::GridBoundary(long firstColumn, long firstRow, long lastColumn, long lastRow,
                           const boost::shared_ptr<GridCRS>& crs)
    : firstColumn_(firstColumn), firstRow_(firstRow), lastColumn_(lastColumn), lastRow_(lastRow), crs_(crs) {}

GridBoundary::~GridBoundary() = default;

}  // namespace raster
}  // namespace tamsor

namespace tgrid {

int BytesPerSample(int pixelType) {
  switch (pixelType) {
    case PixelTypeS16:
    case PixelTypeU16:
      return 2;
    case PixelTypeS32:
    case PixelTypeU32:
    case PixelTypeF32:
      return 4;
    case PixelTypeF64:
      return 8;
    default:
      return 1;
  }
}

GriddedDataSource::~GriddedDataSource() = default;

}  // namespace tgrid
