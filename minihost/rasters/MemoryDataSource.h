#pragma once
// A raster held in memory, or generated on demand, for tests and benchmarks.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

#include "minihost/rasters/HostRaster.h"

namespace minihost {

// Thrown by the injected faults of MemoryDataSource, as the host would throw.
class InjectedFault : public std::runtime_error {
 public:
  explicit InjectedFault(const std::string& what) : std::runtime_error(what) {}
};

class MemoryDataSource : public HostRaster {
 public:
  // Fills samples [firstColumn, firstColumn + count) of one row of a band.
  typedef std::function<void(int band, long row, long firstColumn, long count, uint8_t* out)> RowGenerator;

  // Pixels start at 0; every pixel valid; band names "Layer_1", "Layer_2", ….
  MemoryDataSource(long width, long height, int bands, int pixelType = tgrid::PixelTypeU8);
  // 8-bit pixels made on demand by generator from the start, so that no plane is ever stored.
  MemoryDataSource(long width, long height, int bands, RowGenerator generator);

  long Width() const { return width_; }
  long Height() const { return height_; }
  int Bands() const { return bands_; }

  // Stored pixels of one band: height rows of width samples, each BytesPerSample bytes.
  std::vector<uint8_t>& Band(int band) { return planes_.at(band); }
  const std::vector<uint8_t>& Band(int band) const { return planes_.at(band); }
  void SetPixel(int band, long x, long y, uint8_t value);
  // Pixels made on demand instead of stored (8-bit only); the stored planes are dropped.
  void SetGenerator(RowGenerator generator);
  // width × height bytes, 255 valid, 0 masked.
  void SetMask(std::vector<uint8_t> mask);
  const std::vector<uint8_t>& Mask() const { return mask_; }

  void SetThematic(bool thematic) { thematic_ = thematic; }
  void SetBandNames(std::vector<std::wstring> names) { bandNames_ = std::move(names); }
  // The extents GetBoundary reports (default: the pixel size).
  void SetBoundaryExtent(double width, double height) {
    extentWidth_ = width;
    extentHeight_ = height;
  }
  void SetGeoreferencing(const Georeferencing& georeferencing) { georeferencing_ = georeferencing; }
  void SetAttributeTable(const AttributeTable& table) {
    attributeTable_ = table;
    hasAttributeTable_ = true;
  }
  void SetStripLayout(long stripRows, long blockColumns) { layout_ = {stripRows, blockColumns}; }

  // Faults: ReadPixelBlock throws on its call number call (0-based), and
  // ReadBlockRows throws before it reads strip number strip; -1 turns them off.
  void ThrowFromReadPixelBlockAt(int call) { throwAtRead_ = call; }
  void ThrowFromStripReaderAt(long strip) { throwAtStrip_ = strip; }

  // What the source was asked for.
  int ReadPixelBlockCalls() const { return readCalls_; }
  const std::vector<tamsor::raster::GridBoundary>& ReadAreas() const { return readAreas_; }
  int CreatePixelBlockCalls() const { return createCalls_; }

  // HostRaster
  const Georeferencing& GetGeoreferencing() const override { return georeferencing_; }
  const AttributeTable* GetAttributeTable() const override {
    return hasAttributeTable_ ? &attributeTable_ : nullptr;
  }
  StripLayout GetStripLayout() const override { return layout_; }
  bool MayHaveInvalidPixels() const override { return !mask_.empty(); }
  void OnStrip(long strip) override;

  // tgrid::GriddedDataSource
  boost::shared_ptr<tamsor::raster::Boundary> GetBoundary() const override;
  boost::shared_ptr<iso::referencing::operation::CoordinateOperation> GetCoordinateOperation() const override;
  void GetBandNames(std::vector<std::wstring>& names) const override;
  void GetPixelType(int& type, int band) const override;
  void IsThematic(bool& thematic, int band) const override;
  boost::shared_ptr<tpxm::IPixelBlock> CreatePixelBlock(long columns, long rows, int pixelType) override;
  // Rows below the image read as its last row, columns right of it as its last column.
  // A block of this source read with whole stored image rows shows them where the
  // raster holds them, with no copy, until its next read.
  void ReadPixelBlock(int level, const tamsor::raster::GridBoundary& area, tpxm::IPixelBlock& block) override;

 private:
  long width_, height_;
  int bands_;
  int pixelType_;
  std::vector<std::vector<uint8_t>> planes_;
  RowGenerator generator_;
  std::vector<uint8_t> mask_;
  bool thematic_ = false;
  std::vector<std::wstring> bandNames_;
  double extentWidth_, extentHeight_;
  Georeferencing georeferencing_;
  AttributeTable attributeTable_;
  bool hasAttributeTable_ = false;
  StripLayout layout_;
  int throwAtRead_ = -1;
  long throwAtStrip_ = -1;
  int readCalls_ = 0;
  int createCalls_ = 0;
  std::vector<tamsor::raster::GridBoundary> readAreas_;
};

}  // namespace minihost
