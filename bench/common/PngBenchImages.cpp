/*
 * Computes synthetic rasters from arithmetic alone, so equal arguments give equal samples.
 * MakePngBenchImage walks the pixels row by row, asks Photo or Map for each band's sample and
 * MaskAt for the mask, and stores them as separate planes in one row-major order. Interleaved and
 * Source then hand out the finished planes as packed bytes or as a memory raster.
 */
#include "common/PngBenchImages.h"

#include <boost/make_shared.hpp>
#include <cmath>
#include <cstdlib>

namespace pngbench {

namespace {

// The mixing relies on unsigned arithmetic wrapping on overflow. The products bind before the
// XORs.
uint32_t Hash(uint32_t x, uint32_t y, uint32_t band) {
  uint32_t h = x * 0x9E3779B1u ^ y * 0x85EBCA77u ^ band * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}

uint8_t Clamp(double v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Coordinates scaled to a 2048 × 2048 canvas, so that every size shows the same picture.
uint8_t Photo(int band, double x, double y, uint32_t ix, uint32_t iy) {
  double v = 90.0 * x / 2048 + 70.0 * y / 2048 + 30.0 * band;
  if (x > 2048 / 3.0 && y < 1024) v += 45;
  if ((x - 1400) * (x - 1400) + (y - 1300) * (y - 1300) < 300 * 300) v -= 60;
  v += 18.0 * std::sin(x * 0.045 + band) * std::cos(y * 0.061);
  // The noise is keyed on the unscaled pixel indices, so its grain stays one pixel at any image
  // size; a remainder of 0 to 16 less 8 gives -8 to 8.
  v += static_cast<double>(Hash(ix, iy, static_cast<uint32_t>(band)) % 17) - 8.0;
  return Clamp(v);
}

uint8_t Map(int band, long x, long y, double scale) {
  static const uint8_t kPalette[6][3] = {{230, 230, 210}, {180, 210, 160}, {160, 190, 230},
                                         {240, 200, 150}, {200, 200, 200}, {250, 250, 250}};
  const long sx = static_cast<long>(static_cast<double>(x) * scale);
  const long sy = static_cast<long>(static_cast<double>(y) * scale);
  // Grid lines win over roads and regions. At scale 4, column 64 lands on sx 256 and is drawn,
  // column 65 lands on 260 and is not.
  if (sx % 256 < 2 || sy % 256 < 2) return 40;
  if (std::labs(sx - sy) < 4 || std::labs(sx + sy - 2600) < 3) return band == 0 ? 200 : 60;
  // The band is left out of the hash, so all bands of a pixel use the same palette row. At sx 500,
  // sy 300 the cell is (3 + 0, 2).
  const uint32_t region =
      Hash(static_cast<uint32_t>(sx / 160 + (sy / 97) % 3), static_cast<uint32_t>(sy / 120), 7) % 6;
  return kPalette[region][band % 3];
}

uint8_t MaskAt(double x, double y) {
  return x + y < 300 || (x - 600) * (x - 600) + (y - 1500) * (y - 1500) < 200 * 200 ? 0 : 255;
}

}  // namespace

const char* ContentName(Content content) { return content == Content::Photo ? "photo" : "map"; }

// Expects width × height samples in each band and in the mask. With three bands, pixel 2 fills
// bytes 8 to 11, the mask last.
std::vector<uint8_t> PngBenchImage::Interleaved() const {
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  const size_t channels = bands.size() + 1;
  std::vector<uint8_t> out(pixels * channels);
  for (size_t i = 0; i < pixels; ++i) {
    for (size_t b = 0; b < bands.size(); ++b) out[i * channels + b] = bands[b][i];
    out[i * channels + bands.size()] = mask[i];
  }
  return out;
}

boost::shared_ptr<minihost::MemoryDataSource> PngBenchImage::Source() const {
  auto source = boost::make_shared<minihost::MemoryDataSource>(width, height, static_cast<int>(bands.size()));
  for (size_t b = 0; b < bands.size(); ++b) source->Band(static_cast<int>(b)) = bands[b];
  source->SetMask(mask);
  return source;
}

PngBenchImage MakePngBenchImage(long width, long height, int bands, Content content) {
  PngBenchImage image;
  image.width = width;
  image.height = height;
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  image.bands.assign(static_cast<size_t>(bands), std::vector<uint8_t>(pixels));
  image.mask.resize(pixels);
  // The longer side spans the canvas: 1024 × 512 gives scale 2, and the rows then reach only
  // canvas y 1022.
  const double scale = 2048.0 / static_cast<double>(width > height ? width : height);
  for (long y = 0; y < height; ++y) {
    for (long x = 0; x < width; ++x) {
      const size_t at = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
      const double sx = static_cast<double>(x) * scale, sy = static_cast<double>(y) * scale;
      for (int b = 0; b < bands; ++b) {
        image.bands[static_cast<size_t>(b)][at] =
            content == Content::Photo ? Photo(b, sx, sy, static_cast<uint32_t>(x), static_cast<uint32_t>(y))
                                      : Map(b, x, y, scale);
      }
      image.mask[at] = MaskAt(sx, sy);
    }
  }
  return image;
}

}  // namespace pngbench
