// ReadBlockRows: the raster delivered strip by strip, each strip as a row of
// blocks, and the rows delivered reported to the save's meter.

#include <algorithm>
#include <boost/pointer_cast.hpp>

#include "host/LayerStack.h"
#include "minihost/base/ProgressMeters.h"
#include "minihost/rasters/HostRaster.h"
#include "minihost/rasters/ReadFailure.h"

namespace tamsor {
namespace raster {

const std::wstring CreatableGridCoverageFormatTSTK::PN_COMPUTEPYRAMIDS = L"ComputePyramids";

void CreatableGridCoverageFormatTSTK::ReadBlockRows(const boost::shared_ptr<tgrid::GriddedDataSource>& source,
                                                    long width, long height, StripCallback callback,
                                                    bool wholeStrips) {
  // Strips are always delivered whole.
  (void)wholeStrips;
  TerrException error("StripReader", "tamsor::raster::CreatableGridCoverageFormatTSTK::ReadBlockRows");
  if (!source) error.Throw(__LINE__, "GriddedDataSource is empty.");
  if (!callback) error.Throw(__LINE__, "No strip callback was given.");
  if (width <= 0 || height <= 0) return;

  minihost::HostRaster* raster = dynamic_cast<minihost::HostRaster*>(source.get());
  const minihost::StripLayout defaults;
  minihost::StripLayout layout = raster != nullptr ? raster->GetStripLayout() : defaults;
  if (layout.stripRows <= 0) layout.stripRows = defaults.stripRows;
  const long blockColumns = layout.blockColumns > 0 ? std::min(layout.blockColumns, width) : width;

  int pixelType = 0;
  source->GetPixelType(pixelType, 0);
  boost::shared_ptr<GridCRS> crs;
  if (boost::shared_ptr<Boundary> boundary = source->GetBoundary()) {
    crs = boost::dynamic_pointer_cast<GridCRS>(boundary->GetCRS());
  }

  const boost::shared_ptr<ProgressReporting::ProgressMeter> meter = minihost::CurrentProgressMeter();
  long strip = 0;
  for (long firstRow = 0; firstRow < height; firstRow += layout.stripRows, ++strip) {
    const long rows = std::min(layout.stripRows, height - firstRow);
    if (raster != nullptr) raster->OnStrip(strip);
    BlockRow blocks;
    minihost::RememberReadFailure([&] {
      for (long firstColumn = 0; firstColumn < width; firstColumn += blockColumns) {
        const long columns = std::min(blockColumns, width - firstColumn);
        boost::shared_ptr<tpxm::IPixelBlock> block = source->CreatePixelBlock(columns, rows, pixelType);
        if (!block) error.Throw(__LINE__, "The data source made no pixel block.");
        source->ReadPixelBlock(
            0, GridBoundary(firstColumn, firstRow, firstColumn + columns - 1, firstRow + rows - 1, crs),
            *block);
        blocks.push_back(block);
      }
    });
    callback(blocks, strip);
    // The writer reports nothing while it encodes what it pulls: the rows it
    // has taken are its progress.
    if (meter)
      meter->ReportProgress(100.0 * static_cast<double>(firstRow + rows) / static_cast<double>(height));
  }
}

}  // namespace raster
}  // namespace tamsor
