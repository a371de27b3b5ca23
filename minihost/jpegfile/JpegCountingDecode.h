#pragma once
// A libjpeg decode with the settings GDAL's JPEG driver uses (libjpeg's
// defaults: the accurate integer inverse DCT, smooth upsampling, YCbCr shown
// as RGB) that counts the decoded rows into the moments of each component as it
// goes, batch by batch while they are in cache.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "minihost/jpegfile/JpegDecodeStatistics.h"

namespace minihost {

// Where the decoder takes its bytes from.
class ByteFeed {
 public:
  virtual ~ByteFeed() = default;
  // The next non-empty chunk; false at the end.
  virtual bool Next(const uint8_t*& data, size_t& size) = 0;
};

// A buffer in pieces of a given size.
class BufferFeed : public ByteFeed {
 public:
  BufferFeed(const uint8_t* bytes, size_t size, size_t piece) : bytes_(bytes), size_(size), piece_(piece) {}
  bool Next(const uint8_t*& data, size_t& size) override {
    if (at_ >= size_) return false;
    data = bytes_ + at_;
    size = std::min(piece_, size_ - at_);
    at_ += size;
    return true;
  }

 private:
  const uint8_t* bytes_;
  size_t size_, piece_, at_ = 0;
};

// Rows of the decoded image: the first skip are decoded and dropped, the
// next count (all when negative) are counted; the decode stops there.
struct CountedRows {
  long skip = 0;
  long count = -1;
};

// Decodes from feed into out (ok, message, size, components, bands). With a
// mask, only the pixels it calls valid (non-zero) are counted; its rows are
// those of the counted window. progress hears the rows counted so far and of
// the window.
bool DecodeAndCount(ByteFeed& feed, const CountedRows& rows, const MaskRows& mask,
                    const DecodeProgress& progress, JpegStatistics& out);

}  // namespace minihost
