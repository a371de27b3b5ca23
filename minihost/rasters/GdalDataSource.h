#pragma once
// A host raster over a file that GDAL reads.

#include <boost/shared_ptr.hpp>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/TerrException.h"
#include "minihost/rasters/HostRaster.h"
#include "minihost/rasters/ReadAhead.h"
#include "minihost/rasters/ValidityRecord.h"

class GDALDataset;
typedef void* GDALDatasetH;

namespace minihost {

class NodataMask;

class GdalDataSource : public HostRaster {
 public:
  // Opens the raster at a UTF-8 path as OpenGdalDataset does. The map CRS of
  // a regular file is worked out beside (PendingProjection).
  static boost::shared_ptr<GdalDataSource> Open(const std::string& path,
                                                const std::vector<std::string>& openOptions = {},
                                                const std::vector<std::string>& drivers = {});
  // Takes over an open dataset (e.g. a VRT that GDALTranslate made) and closes
  // it when the raster is destroyed; description names it in messages. Raises
  // TerrError, after closing it, when it has no raster bands.
  static boost::shared_ptr<GdalDataSource> Adopt(GDALDatasetH dataset, const std::string& description);
  // As Adopt, but the dataset stays its owner's (e.g. the source a GDAL
  // driver is handed) and must outlive the raster.
  static boost::shared_ptr<GdalDataSource> Borrow(GDALDatasetH dataset, const std::string& description);

  GdalDataSource(const GdalDataSource&) = delete;
  GdalDataSource& operator=(const GdalDataSource&) = delete;
  ~GdalDataSource() override;

  long Width() const { return width_; }
  long Height() const { return height_; }
  GDALDataset& Dataset() const { return *dataset_; }
  // The GDAL band numbers of the host's bands (an alpha band that serves as the mask left out).
  const std::vector<int>& GdalBands() const { return bands_; }

  // HostRaster
  const Georeferencing& GetGeoreferencing() const override { return georeferencing_; }
  const AttributeTable* GetAttributeTable() const override { return hasTable_ ? &table_ : nullptr; }
  // The band units of a file opened by path wait for its CRS lookup.
  const RasterMetadata* GetMetadata() const override;
  bool MayHaveInvalidPixels() const override { return !allValid_; }
  // From the masks of the whole-row reads made so far.
  bool KnowsValidity() const override { return validitySeen_ && validitySeen_->Complete(); }
  bool ReadValidity(long firstRow, long rows, unsigned char* validity) const override {
    return validitySeen_ && validitySeen_->Fill(firstRow, rows, validity);
  }

  // tgrid::GriddedDataSource. The bands are the dataset's bands except an
  // alpha band that serves as the mask. A band without a description has an
  // empty name.
  boost::shared_ptr<tamsor::raster::Boundary> GetBoundary() const override;
  boost::shared_ptr<iso::referencing::operation::CoordinateOperation> GetCoordinateOperation() const override;
  void GetBandNames(std::vector<std::wstring>& names) const override;
  // A type that holds every band's samples: PixelTypeU8 only when every band
  // is unsigned 8-bit, other types get their own codes.
  void GetPixelType(int& type, int band) const override;
  // True when band 1 has a colour table or a thematic attribute table.
  void IsThematic(bool& thematic, int band) const override;
  boost::shared_ptr<tpxm::IPixelBlock> CreatePixelBlock(long columns, long rows, int pixelType) override;
  // Rows below the image read as its last row, columns right of it as its last
  // column; the mask (255 valid) follows GDAL's conventions (NodataMask). The
  // blocks are RowViewBlocks: whole rows the read-ahead holds are shown where
  // it holds them, until the source's next read.
  void ReadPixelBlock(int level, const tamsor::raster::GridBoundary& area, tpxm::IPixelBlock& block) override;
  // Strips of whole rows of the dataset's blocks.
  StripLayout GetStripLayout() const override;

 private:
  // withCrs: the map CRS and the band units are read now, not looked up beside.
  GdalDataSource(GDALDataset* dataset, bool withCrs);
  static boost::shared_ptr<GdalDataSource> Wrap(GDALDataset* dataset, const std::string& description,
                                                bool owned, bool withCrs);
  // ReadPixelBlock, with its failure remembered for messages.
  void ReadPixels(const tamsor::raster::GridBoundary& area, tpxm::IPixelBlock& block);
  // Reads an area into block (every band in one GDAL call, then the mask), the
  // parts outside the image repeating its edges.
  void ReadArea(const tamsor::raster::GridBoundary& area, tpxm::PixelBlock& block, int pixelType,
                TerrException& error);

  GDALDataset* dataset_;
  bool owned_ = true;
  long width_, height_;
  std::vector<int> bands_;  // GDAL band numbers of the host bands
  int pixelType_;
  bool thematic_;
  bool allValid_;
  Georeferencing georeferencing_;
  AttributeTable table_;
  bool hasTable_ = false;
  std::unique_ptr<NodataMask> validity_;
  std::unique_ptr<ValidityRecord> validitySeen_;  // of a raster that may have invalid pixels
  mutable RasterMetadata metadata_;
  mutable std::once_flag unitsRead_;
  std::unique_ptr<ReadAhead> readAhead_;  // made on the first read
  long long blockCacheNeed_ = 0;          // what it adds to GDAL's capped block cache
};

// Opens the dataset at a UTF-8 path read-only with GDAL's open options
// (NAME=VALUE), through the drivers named (any when none). GDAL's warnings go
// to the program's handler (SetGdalMessageHandler). Raises TerrError with
// GDAL's message when it cannot be opened. The caller closes the dataset.
GDALDatasetH OpenGdalDataset(const std::string& path, const std::vector<std::string>& openOptions = {},
                             const std::vector<std::string>& drivers = {});

// From now on GDAL's block cache is sized to what the rasters open at a time
// need for their strips (memory that follows the width), not GDAL's default
// share of RAM.
void CapGdalBlockCacheToStrips();

// Whether GdalDataSource reads the next strip ahead on a thread of its own
// (default true; the output is the same either way).
void SetGdalReadAhead(bool enabled);

// Whether compressed GeoTIFFs opened from now on use GDAL's multi-threaded
// decoding on every core (GDAL_NUM_THREADS, for that dataset alone; default false).
void SetGdalDecodeOnAllCores(bool enabled);

// True when GDAL's worker threads may be asked for: GDAL's pool waits for
// ever for a thread it failed to start, so a probe first starts one thread
// per processor and a save's own three, and holds them until all are.
bool GdalWorkerThreadsCanStart();

}  // namespace minihost
