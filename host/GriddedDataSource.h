#pragma once
// The host raster.
// The minimal host implements it in minihost/rasters/Rasters.cpp and PixelBlock.cpp.

#include <boost/shared_ptr.hpp>
#include <string>
#include <vector>

#include "Boundary.h"
#include "PixelBlock.h"
#include "Referencing.h"

namespace tgrid {

// Pixel type codes of the host.
enum PixelTypeCode {
  PixelTypeUnknown = 0,
  PixelTypeS8 = 2,
  PixelTypeU8 = 3,
  PixelTypeS16 = 4,
  PixelTypeU16 = 5,
  PixelTypeS32 = 6,
  PixelTypeU32 = 7,
  PixelTypeF32 = 8,
  PixelTypeF64 = 9
};
// Bytes of one sample of a pixel type (1 for unknown codes).
int BytesPerSample(int pixelType);

class GriddedDataSource {
 public:
  virtual ~GriddedDataSource();
  virtual boost::shared_ptr<tamsor::raster::Boundary> GetBoundary() const = 0;
  virtual boost::shared_ptr<iso::referencing::operation::CoordinateOperation> GetCoordinateOperation()
      const = 0;
  virtual void GetBandNames(std::vector<std::wstring>& names) const = 0;
  virtual void GetPixelType(int& type, int band) const = 0;
  virtual void IsThematic(bool& thematic, int band) const = 0;
  // An empty block, one buffer per band, rows packed at columns samples.
  virtual boost::shared_ptr<tpxm::IPixelBlock> CreatePixelBlock(long columns, long rows, int pixelType) = 0;
  // Fills block with the pixels of area, every band, and its mask.
  virtual void ReadPixelBlock(int level, const tamsor::raster::GridBoundary& area,
                              tpxm::IPixelBlock& block) = 0;
};

}  // namespace tgrid
