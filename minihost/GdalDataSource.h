#pragma once
// A host raster over a file that GDAL reads.

#include <boost/shared_ptr.hpp>
#include <memory>
#include <string>
#include <vector>

#include "host/TerrException.h"
#include "minihost/HostRaster.h"
#include "minihost/ReadAhead.h"

class GDALDataset;

namespace minihost {

class GdalDataSource : public HostRaster {
 public:
  // Opens the raster at a UTF-8 path read-only; raises TerrError with GDAL's
  // message when it cannot be opened.
  static boost::shared_ptr<GdalDataSource> Open(const std::string& path);

  GdalDataSource(const GdalDataSource&) = delete;
  GdalDataSource& operator=(const GdalDataSource&) = delete;
  ~GdalDataSource() override;

  long Width() const { return width_; }
  long Height() const { return height_; }

  // HostRaster
  const Georeferencing& GetGeoreferencing() const override { return georeferencing_; }
  const AttributeTable* GetAttributeTable() const override { return hasTable_ ? &table_ : nullptr; }

  // tgrid::GriddedDataSource. The bands are the dataset's bands except an
  // alpha band that serves as the mask.
  boost::shared_ptr<tamsor::raster::Boundary> GetBoundary() const override;
  boost::shared_ptr<iso::referencing::operation::CoordinateOperation> GetCoordinateOperation() const override;
  void GetBandNames(std::vector<std::wstring>& names) const override;
  // Band 1's type: unsigned 8-bit is PixelTypeU8, other types get their own codes.
  void GetPixelType(int& type, int band) const override;
  // True when band 1 has a colour table or a thematic attribute table.
  void IsThematic(bool& thematic, int band) const override;
  boost::shared_ptr<tpxm::IPixelBlock> CreatePixelBlock(long columns, long rows, int pixelType) override;
  // Rows below the image read as its last row, columns right of it as its last
  // column; the mask is GDAL's mask band of band 1 (255 valid).
  void ReadPixelBlock(int level, const tamsor::raster::GridBoundary& area, tpxm::IPixelBlock& block) override;
  // Strips of whole rows of the dataset's blocks.
  StripLayout GetStripLayout() const override;

 private:
  explicit GdalDataSource(GDALDataset* dataset);
  // Reads an area into block (every band in one GDAL call, then the mask), the
  // parts outside the image repeating its edges.
  void ReadArea(const tamsor::raster::GridBoundary& area, tpxm::PixelBlock& block, int pixelType,
                TerrException& error);

  GDALDataset* dataset_;
  long width_, height_;
  std::vector<int> bands_;  // GDAL band numbers of the host bands
  int pixelType_;
  bool thematic_;
  bool allValid_;
  Georeferencing georeferencing_;
  AttributeTable table_;
  bool hasTable_ = false;
  std::unique_ptr<ReadAhead> readAhead_;  // made on the first read
};

// From now on GDAL's block cache is sized to what the rasters opened need for
// their strips (memory that follows the width), not GDAL's default share of RAM.
void CapGdalBlockCacheToStrips();

// Whether GdalDataSource reads the next strip ahead on a thread of its own
// (default true; the output is the same either way).
void SetGdalReadAhead(bool enabled);

// Whether compressed GeoTIFFs opened from now on use GDAL's multi-threaded
// decoding on every core (GDAL_NUM_THREADS, for that dataset alone; default false).
void SetGdalDecodeOnAllCores(bool enabled);

}  // namespace minihost
