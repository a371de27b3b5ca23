// Pixel blocks: one buffer of packed rows per band, and a mask band.

#include "host/PixelBlock.h"

#include <boost/make_shared.hpp>
#include <cstring>
#include <limits>
#include <string>

#include "host/GriddedDataSource.h"
#include "host/TerrException.h"

namespace tpxm {

namespace {

// The byte size of a buffer; raises the host's exception when it cannot be held.
size_t BufferBytes(long columns, long rows, int bytesPerSample) {
  TerrException error("PixelBlock", "tpxm::BandBuffer::BandBuffer");
  if (columns < 0 || rows < 0 || bytesPerSample <= 0) {
    error.Throw(__LINE__, "A pixel buffer cannot have a negative size.");
  }
  // The limit is divided instead of multiplying the sizes, because an unsigned product would wrap
  // silently and pass as a small size. A width of 0 skips the test, which avoids dividing by zero,
  // and gives 0 bytes.
  const size_t limit = std::numeric_limits<size_t>::max();
  const size_t width = static_cast<size_t>(columns), height = static_cast<size_t>(rows);
  if (width != 0 && height > limit / width / static_cast<size_t>(bytesPerSample)) {
    error.Throw(__LINE__, "A pixel buffer is too large.");
  }
  return width * height * static_cast<size_t>(bytesPerSample);
}

}  // namespace

// data_ is taken from storage_, so storage_ has to be initialised first; that order follows the
// member declarations, not this list.
BandBuffer::BandBuffer(long columns, long rows, int bytesPerSample)
    : columns_(columns),
      rows_(rows),
      bytesPerSample_(bytesPerSample),
      storage_(new std::vector<unsigned char>(BufferBytes(columns, rows, bytesPerSample))),
      data_(storage_->data()) {}

// A view into an allocation shared with other bands, which holding storage keeps alive. From data
// on, storage must have room for columns × rows × bytesPerSample bytes.
BandBuffer::BandBuffer(long columns, long rows, int bytesPerSample,
                       boost::shared_ptr<std::vector<unsigned char>> storage, unsigned char* data)
    : columns_(columns),
      rows_(rows),
      bytesPerSample_(bytesPerSample),
      storage_(std::move(storage)),
      data_(data) {}

BandBuffer::~BandBuffer() = default;

long BandBuffer::GetColumnCount() const { return columns_; }

long BandBuffer::GetRowCount() const { return rows_; }

// Rows are packed without padding: with 100 columns of 2 bytes, row 3 starts 600 bytes in. A row
// outside the buffer gives null.
unsigned char* BandBuffer::GetRowPointer(long row) {
  if (row < 0 || row >= rows_) return nullptr;
  return data_ + static_cast<size_t>(row) * static_cast<size_t>(columns_) * bytesPerSample_;
}

IPixelBlock::~IPixelBlock() = default;

PixelBlock::PixelBlock() = default;

PixelBlock::PixelBlock(long columns, long rows, int bandCount, int pixelType) {
  Resize(columns, rows, bandCount, pixelType);
}

PixelBlock::~PixelBlock() = default;

long PixelBlock::GetColumnCount() const { return columns_; }

long PixelBlock::GetRowCount() const { return rows_; }

// The pointers are in band order and own nothing, so a Resize can leave them dangling.
std::vector<unsigned char*> PixelBlock::GetBandBuffers() {
  std::vector<unsigned char*> buffers;
  buffers.reserve(bands_.size());
  for (const boost::shared_ptr<BandBuffer>& band : bands_) buffers.push_back(band->Data());
  return buffers;
}

void PixelBlock::GetMask(PixelBlock* target) {
  TerrException error("PixelBlock", "tpxm::PixelBlock::GetMask");
  if (target == nullptr) error.Throw(__LINE__, "No block was given to receive the mask.");
  // Held before target is resized, since target may be this block.
  boost::shared_ptr<BandBuffer> mask = mask_;
  const long columns = columns_, rows = rows_;
  // This also drops target's own bands and mask; when target is this block, its pixels are
  // replaced by the mask.
  target->Resize(columns, rows, 1, tgrid::PixelTypeU8);
  BandBuffer& out = *target->bands_[0];
  if (mask) {
    std::memcpy(out.Data(), mask->Data(), static_cast<size_t>(columns) * static_cast<size_t>(rows));
  } else {
    // No mask buffer means that every pixel is valid.
    std::memset(out.Data(), 255, static_cast<size_t>(columns) * static_cast<size_t>(rows));
  }
}

// The caller shares ownership, so a buffer obtained here outlives a later Resize but then no
// longer belongs to the block.
boost::shared_ptr<BandBuffer> PixelBlock::GetBandBuffer(int band, int mode) {
  (void)mode;
  if (band < 0 || band >= BandCount()) {
    TerrException error("PixelBlock", "tpxm::PixelBlock::GetBandBuffer");
    error.Throw(__LINE__, (L"The block has no band " + std::to_wstring(band) + L"; it has " +
                           std::to_wstring(BandCount()) + L".")
                              .c_str());
  }
  return bands_[band];
}

// Everything that can fail comes before the first member changes, so a refused size or a failed
// allocation leaves the block as it was.
void PixelBlock::Resize(long columns, long rows, int bandCount, int pixelType) {
  if (bandCount < 0) {
    TerrException error("PixelBlock", "tpxm::PixelBlock::Resize");
    error.Throw(__LINE__, "A pixel block cannot have a negative band count.");
  }
  const int bytes = tgrid::BytesPerSample(pixelType);
  const size_t spacing = BufferBytes(columns, rows, bytes);
  if (bandCount > 0 && spacing > std::numeric_limits<size_t>::max() / static_cast<size_t>(bandCount)) {
    TerrException error("PixelBlock", "tpxm::PixelBlock::Resize");
    error.Throw(__LINE__, "A pixel buffer is too large.");
  }
  // One zeroed allocation holds the bands back to back: 10 × 4 pixels of 2 bytes give a spacing of
  // 80, so three bands take 240 bytes and band 2 starts at 160.
  auto storage = boost::make_shared<std::vector<unsigned char>>(spacing * static_cast<size_t>(bandCount));
  std::vector<boost::shared_ptr<BandBuffer>> bands;
  bands.reserve(bandCount);
  for (int band = 0; band < bandCount; ++band) {
    bands.emplace_back(new BandBuffer(columns, rows, bytes, storage, storage->data() + spacing * band));
  }
  bandSpacing_ = spacing;
  columns_ = columns;
  rows_ = rows;
  pixelType_ = pixelType;
  bands_.swap(bands);
  // The old mask has the previous dimensions; without it the new pixels all count as valid.
  mask_.reset();
}

// Creates the mask on first use, filled with 255 because a new buffer is all zeros, which would
// mark every pixel invalid. The reference is good until ClearMask or Resize drops the buffer.
BandBuffer& PixelBlock::MaskBuffer() {
  if (!mask_) {
    mask_.reset(new BandBuffer(columns_, rows_, 1));
    std::memset(mask_->Data(), 255, static_cast<size_t>(columns_) * static_cast<size_t>(rows_));
  }
  return *mask_;
}

void PixelBlock::ClearMask() { mask_.reset(); }

}  // namespace tpxm
