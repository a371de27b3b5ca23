#pragma once
// What every fuzz target shares: a reader over the input, the oracle's abort
// and a scratch directory that outlives the process's destructors.

#include <boost/shared_ptr.hpp>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/CreatableGridCoverageFormat.h"
#include "host/GriddedDataSource.h"

namespace fuzzsupport {

// Reads the input front to back; past its end every read gives zero.
class InputReader {
 public:
  InputReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return offset_ < size_ ? data_[offset_++] : 0; }
  uint16_t Word() { return static_cast<uint16_t>(Byte() << 8 | Byte()); }
  uint32_t Long() { return static_cast<uint32_t>(Word()) << 16 | Word(); }
  uint64_t Quad() { return static_cast<uint64_t>(Long()) << 32 | Long(); }
  // A value in [low, high].
  long Range(long low, long high) { return low + static_cast<long>(Word() % (high - low + 1)); }
  // The bytes not read yet, as text; the input is used up.
  std::string Rest() {
    const size_t start = offset_ < size_ ? offset_ : size_;
    offset_ = size_;
    return std::string(reinterpret_cast<const char*>(data_) + start, size_ - start);
  }
  // Up to the next separator byte (consumed, not returned), or to the end.
  std::string Until(char separator) {
    std::string text;
    while (offset_ < size_) {
      const char c = static_cast<char>(data_[offset_++]);
      if (c == separator) break;
      text += c;
    }
    return text;
  }
  bool AtEnd() const { return offset_ >= size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t offset_ = 0;
};

// Prints what the oracle saw, prefixed with the target's name, and aborts.
[[noreturn]] void Fail(const std::string& what);

// A new JPEG or PNG format object.
std::unique_ptr<tamsor::raster::CreatableGridCoverageFormat> NewFormat(bool jpeg);

// A fuzzed image: a gradient with noise's bytes over it, so that both smooth
// and busy blocks occur; with extremes, only 0 and 255, whose steps ring past
// both ends after the inverse DCT.
boost::shared_ptr<tgrid::GriddedDataSource> NoisyGradient(long width, long height, int bands,
                                                          const std::string& noise, bool extremes = false);

// The JPEG the module writes of source at quality, as name in the scratch
// directory (emptied first); the oracle fails when the save does.
std::vector<uint8_t> SavedJpeg(const boost::shared_ptr<tgrid::GriddedDataSource>& source,
                               unsigned long quality, const std::string& name);

// A directory under /tmp made on first use and removed at exit.
const char* ScratchDirectory();
void EmptyScratchDirectory();
// The names in the scratch directory, sorted.
std::string ScratchListing();

}  // namespace fuzzsupport
