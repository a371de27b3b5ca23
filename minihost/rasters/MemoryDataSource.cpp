// A raster held in memory or generated on demand.

#include "minihost/rasters/MemoryDataSource.h"

#include <algorithm>
#include <boost/make_shared.hpp>
#include <cstring>
#include <stdexcept>
#include <string>

#include "host/TerrException.h"
#include "minihost/rasters/RowViewBlock.h"

namespace minihost {

namespace {

// The image index a requested index reads: outside the image, the nearest edge.
long Clamped(long index, long size) { return std::min(std::max(index, 0L), size - 1); }

}  // namespace

MemoryDataSource::MemoryDataSource(long width, long height, int bands, int pixelType)
    : width_(width),
      height_(height),
      bands_(bands),
      pixelType_(pixelType),
      extentWidth_(static_cast<double>(width)),
      extentHeight_(static_cast<double>(height)) {
  // Checked before the sizes are cast to size_t, where a negative number would become a huge
  // allocation.
  if (width < 0 || height < 0 || bands < 0) throw std::invalid_argument("MemoryDataSource: negative size");
  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) *
                       static_cast<size_t>(tgrid::BytesPerSample(pixelType));
  planes_.assign(bands, std::vector<uint8_t>(bytes, 0));
  for (int band = 0; band < bands; ++band) bandNames_.push_back(L"Layer_" + std::to_wstring(band + 1));
}

// Delegates with a size of 0 × 0 so that no planes are allocated for pixels that will be
// generated, then sets the real size. A negative band count is caught by the other constructor.
MemoryDataSource::MemoryDataSource(long width, long height, int bands, RowGenerator generator)
    : MemoryDataSource(0, 0, bands) {
  if (width < 0 || height < 0) throw std::invalid_argument("MemoryDataSource: negative size");
  width_ = width;
  height_ = height;
  extentWidth_ = static_cast<double>(width);
  extentHeight_ = static_cast<double>(height);
  SetGenerator(std::move(generator));
}

void MemoryDataSource::SetPixel(int band, long x, long y, uint8_t value) {
  if (x < 0 || x >= width_ || y < 0 || y >= height_) throw std::out_of_range("MemoryDataSource::SetPixel");
  const size_t bytes = static_cast<size_t>(tgrid::BytesPerSample(pixelType_));
  // The index counts samples row by row and is then scaled to bytes: in a raster 10 wide with
  // 2-byte samples, x 3, y 2 gives (2 · 10 + 3) · 2 = 46. Once a generator is set the planes are
  // empty, so at() throws here.
  planes_.at(band).at((static_cast<size_t>(y) * width_ + x) * bytes) = value;
}

void MemoryDataSource::SetGenerator(RowGenerator generator) {
  // ReadPixelBlock gives the generator a buffer of one byte per sample, so wider pixel types are
  // refused.
  if (tgrid::BytesPerSample(pixelType_) != 1) {
    throw std::invalid_argument("MemoryDataSource: generated pixels are 8-bit only");
  }
  generator_ = std::move(generator);
  // Frees the stored pixels but keeps one empty plane per band. Blocks that still show rows of
  // these planes must not be read afterwards.
  planes_.assign(bands_, std::vector<uint8_t>());
}

void MemoryDataSource::SetMask(std::vector<uint8_t> mask) {
  // An empty mask is accepted and removes the current one, which makes every pixel valid again.
  if (!mask.empty() && mask.size() != static_cast<size_t>(width_) * static_cast<size_t>(height_)) {
    throw std::invalid_argument("MemoryDataSource: the mask must hold width × height bytes");
  }
  mask_ = std::move(mask);
}

void MemoryDataSource::OnStrip(long strip) {
  if (strip == throwAtStrip_) throw InjectedFault("injected fault before strip " + std::to_string(strip));
}

// The CRS object takes its own copy of the georeferencing, so a boundary already handed out does
// not follow later changes to the raster's. The extents are kept apart from the pixel counts
// because they may be fractional.
boost::shared_ptr<tamsor::raster::Boundary> MemoryDataSource::GetBoundary() const {
  boost::shared_ptr<iso::referencing::crs::CoordinateReferenceSystem> crs;
  if (georeferencing_.gridCrs) {
    crs = boost::make_shared<MiniGridCRS>(georeferencing_);
  } else {
    crs = boost::make_shared<MiniMapCRS>(georeferencing_);
  }
  return boost::make_shared<MiniBoundary>(extentWidth_, extentHeight_, crs);
}

boost::shared_ptr<iso::referencing::operation::CoordinateOperation> MemoryDataSource::GetCoordinateOperation()
    const {
  return boost::make_shared<MiniCoordinateOperation>(georeferencing_);
}

void MemoryDataSource::GetBandNames(std::vector<std::wstring>& names) const { names = bandNames_; }

void MemoryDataSource::GetPixelType(int& type, int band) const {
  (void)band;
  type = pixelType_;
}

void MemoryDataSource::IsThematic(bool& thematic, int band) const {
  (void)band;
  thematic = thematic_;
}

boost::shared_ptr<tpxm::IPixelBlock> MemoryDataSource::CreatePixelBlock(long columns, long rows,
                                                                        int pixelType) {
  ++createCalls_;
  // A RowViewBlock lets ReadPixelBlock show stored rows without copying them; other host blocks
  // are filled by copying.
  return boost::make_shared<RowViewBlock>(columns, rows, bands_, pixelType);
}

void MemoryDataSource::ReadPixelBlock(int level, const tamsor::raster::GridBoundary& area,
                                      tpxm::IPixelBlock& block) {
  TerrException error("MemoryDataSource", "minihost::MemoryDataSource::ReadPixelBlock");
  // Calls are counted from 0 and recorded before any check, so a call that fails below is counted
  // too.
  const int call = readCalls_++;
  readAreas_.push_back(area);
  if (call == throwAtRead_)
    throw InjectedFault("injected fault in ReadPixelBlock call " + std::to_string(call));
  if (level != 0) error.Throw(__LINE__, "A memory raster has only level 0.");

  tpxm::PixelBlock* target = dynamic_cast<tpxm::PixelBlock*>(&block);
  if (target == nullptr) error.Throw(__LINE__, "The block was not made by the host.");
  // The area's last column and row are inclusive: columns 10 to 19 make 10.
  const long columns = area.LastColumn() - area.FirstColumn() + 1;
  const long rows = area.LastRow() - area.FirstRow() + 1;
  if (columns <= 0 || rows <= 0 || target->GetColumnCount() != columns || target->GetRowCount() != rows) {
    error.Throw(__LINE__, (L"The block of " + std::to_wstring(target->GetColumnCount()) + L" x " +
                           std::to_wstring(target->GetRowCount()) + L" pixels does not fit the area of " +
                           std::to_wstring(columns) + L" x " + std::to_wstring(rows) + L" pixels.")
                              .c_str());
  }
  const int bytes = tgrid::BytesPerSample(pixelType_);
  // Only the sample size is compared, so a block of another pixel type with equally wide samples
  // is accepted and gets the bytes unconverted.
  if (target->BandCount() != bands_ || tgrid::BytesPerSample(target->PixelType()) != bytes) {
    error.Throw(__LINE__, "The block's bands do not match the raster's.");
  }

  const bool empty = width_ == 0 || height_ == 0;
  // Image columns [first, last] hold the area's columns [first - x0, last - x0];
  // the columns outside repeat the edge column.
  const long x0 = area.FirstColumn();
  // For a width of 100, an area of columns -5 to 104 gives first 0 and last 99, and one of 120 to
  // 130 gives 99 for both. An empty raster has no edge to clamp to, so it gets an empty range.
  const long first = empty ? 0 : Clamped(x0, width_);
  const long last = empty ? -1 : Clamped(area.LastColumn(), width_);
  // Whole stored image rows are shown where they lie, in a block of ours.
  RowViewBlock* const view = dynamic_cast<RowViewBlock*>(target);
  // Rows can be shown only when the area has exactly the layout of the planes: full width, no
  // repeated edge rows or columns, and stored rather than generated pixels.
  const bool shown = view != nullptr && !empty && !generator_ && x0 == 0 && columns == width_ &&
                     area.FirstRow() >= 0 && area.LastRow() < height_;
  std::vector<unsigned char*> rowsShown;
  if (shown) {
    const size_t start = static_cast<size_t>(area.FirstRow()) * static_cast<size_t>(width_) * bytes;
    for (std::vector<uint8_t>& plane : planes_) rowsShown.push_back(plane.data() + start);
  }
  // Called with an empty list too when nothing can be shown, so a reused block does not keep
  // pointing at rows of an earlier read. This has to come before GetBandBuffers, whose pointers
  // are written through below.
  if (view != nullptr) view->Show(std::move(rowsShown));
  std::vector<unsigned char*> buffers = target->GetBandBuffers();
  std::vector<uint8_t> generated;

  auto fillRow = [&](unsigned char* out, const uint8_t* source) {
    // source points at image column first of the row (bytes per sample each).
    if (x0 == first && x0 + columns - 1 == last) {  // the area's columns all lie in the image
      std::memcpy(out, source, static_cast<size_t>(columns) * bytes);
      return;
    }
    for (long c = 0; c < columns; ++c) {
      // With x0 = -2 and five columns, first is 0 and last is 2, so the output takes image columns
      // 0, 0, 0, 1, 2.
      const long x = std::min(std::max(x0 + c, first), last);
      std::memcpy(out + static_cast<size_t>(c) * bytes, source + static_cast<size_t>(x - first) * bytes,
                  bytes);
    }
  };

  // Skipped when the block already shows the planes, since its buffers would be the source itself.
  for (int band = 0; band < bands_ && !shown; ++band) {
    for (long r = 0; r < rows; ++r) {
      unsigned char* out = buffers[band] + static_cast<size_t>(r) * columns * bytes;
      if (empty) {
        std::memset(out, 0, static_cast<size_t>(columns) * bytes);
        continue;
      }
      const long y = Clamped(area.FirstRow() + r, height_);
      const uint8_t* source;
      if (generator_) {
        // Reset for each row, so samples the generator leaves untouched read as 0 and not as the
        // previous row's values.
        generated.assign(static_cast<size_t>(last - first + 1), 0);
        // The generator is asked only for rows and columns inside the image; fillRow repeats the
        // edge columns, and a row outside the image generates the nearest edge row again.
        generator_(band, y, first, last - first + 1, generated.data());
        source = generated.data();
      } else {
        // Points at column first and not at column 0, as fillRow expects.
        source = planes_[band].data() + (static_cast<size_t>(y) * width_ + first) * bytes;
      }
      fillRow(out, source);
    }
  }

  // Without a mask every pixel is valid, which the block holds without a band.
  if (mask_.empty() && !empty) {
    target->ClearMask();
    return;
  }
  tpxm::BandBuffer& mask = target->MaskBuffer();
  for (long r = 0; r < rows; ++r) {
    unsigned char* out = mask.Data() + static_cast<size_t>(r) * columns;
    // An empty raster has no valid pixel, so its whole mask is 0, to match the zeroed bands.
    if (empty) {
      std::memset(out, 0, columns);
      continue;
    }
    const long y = Clamped(area.FirstRow() + r, height_);
    for (long c = 0; c < columns; ++c) {
      // The mask has one byte per pixel whatever the sample size, so the index is not scaled by
      // bytes. Pixels outside the image take the validity of the edge pixel whose value they
      // repeat.
      out[c] = mask_[static_cast<size_t>(y) * width_ + std::min(std::max(x0 + c, first), last)];
    }
  }
}

}  // namespace minihost
