#pragma once
// Deterministic test rasters for the PNG benchmarks: photo-like (gradients,
// edges, texture, noise) and map-like (flat areas from a small palette, grid
// lines, roads), each with a mask that has holes, as the host holds them:
// planar bands plus a mask.

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <vector>

#include "minihost/rasters/MemoryDataSource.h"

namespace pngbench {

enum class Content { Photo, Map };

const char* ContentName(Content content);

struct PngBenchImage {
  long width = 0;
  long height = 0;
  std::vector<std::vector<uint8_t>> bands;  // width × height samples each
  std::vector<uint8_t> mask;                // 255 valid, 0 masked

  // Rows of (bands…, mask) per pixel: what the PNG file holds.
  std::vector<uint8_t> Interleaved() const;
  // A memory raster holding the planes and the mask.
  boost::shared_ptr<minihost::MemoryDataSource> Source() const;
};

PngBenchImage MakePngBenchImage(long width, long height, int bands, Content content);

}  // namespace pngbench
