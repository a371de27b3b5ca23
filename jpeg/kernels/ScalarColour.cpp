// Colour conversion and 2×2 downsampling, scalar reference.
//
// The T.871 equations in 16-bit fixed point, in the form 16-bit vector lanes
// compute: each term is the high half of (value · 256) · (coefficient · 2^16),
// so a component is found in units of 1/256 and rounded by adding 128:
//
//   Y  = (hi(r, 19595) + hi(g, 38470) + hi(b, 7471) + 128) >> 8
//   Cb = sat(32896 − hi(r, 11059) − hi(g, 21709) + 128 b) >> 8
//   Cr = sat(32896 − hi(g, 27439) − hi(b, 5329) + 128 r) >> 8
//
// where hi(v, k) = (256 v · k) >> 16 and sat limits the last addition to
// 65535, so that 255.5 gives 255. The coefficients of each component add up
// to 65536 (Y) or 32768 (Cb, Cr), so no intermediate leaves 0..65535, and
// every result is within 1 of the exact T.871 value rounded.
//
// The 2×2 mean is rounded to nearest with its ties (sums of 4k + 2) going
// down in even output columns and up in odd ones, counted from out: always
// rounding them up would lift the chroma planes by 1/8 on average, a bias the
// decoded colours keep (about 0.1 dB of PSNR on smooth pictures).

#include <cstddef>

#include "jpeg/kernels/ScalarReference.h"

namespace jpegk {
namespace scalar {
namespace {

inline uint32_t High(int value, uint32_t coefficient) {
  return (static_cast<uint32_t>(value) * 256u * coefficient) >> 16;
}

inline uint8_t SaturatedEighth(uint32_t base, uint32_t added) {
  const uint32_t sum = base + added;
  return static_cast<uint8_t>((sum > 65535u ? 65535u : sum) >> 8);
}

inline void ConvertPixel(int r, int g, int b, uint8_t* y, uint8_t* cb, uint8_t* cr) {
  *y = static_cast<uint8_t>((High(r, 19595) + High(g, 38470) + High(b, 7471) + 128) >> 8);
  *cb = SaturatedEighth(32896u - High(r, 11059) - High(g, 21709), static_cast<uint32_t>(b) << 7);
  *cr = SaturatedEighth(32896u - High(g, 27439) - High(b, 5329), static_cast<uint32_t>(r) << 7);
}

}  // namespace

void RgbToYCbCr(const uint8_t* rgb, int srcStep, int width, int rows, uint8_t* y, uint8_t* cb, uint8_t* cr,
                int dstStep) {
  for (int row = 0; row < rows; ++row) {
    const uint8_t* in = rgb + static_cast<std::ptrdiff_t>(row) * srcStep;
    const std::ptrdiff_t base = static_cast<std::ptrdiff_t>(row) * dstStep;
    for (int i = 0; i < width; ++i) {
      ConvertPixel(in[3 * i], in[3 * i + 1], in[3 * i + 2], y + base + i, cb + base + i, cr + base + i);
    }
  }
}

void PlanarToYCbCr(const uint8_t* r, const uint8_t* g, const uint8_t* b, int srcStep, int width, int rows,
                   uint8_t* y, uint8_t* cb, uint8_t* cr, int dstStep) {
  for (int row = 0; row < rows; ++row) {
    const std::ptrdiff_t in = static_cast<std::ptrdiff_t>(row) * srcStep;
    const std::ptrdiff_t base = static_cast<std::ptrdiff_t>(row) * dstStep;
    for (int i = 0; i < width; ++i) {
      ConvertPixel(r[in + i], g[in + i], b[in + i], y + base + i, cb + base + i, cr + base + i);
    }
  }
}

void DownsampleH2V2(const uint8_t* row0, const uint8_t* row1, int inWidth, uint8_t* out) {
  for (int i = 0; i < inWidth / 2; ++i) {
    const int bias = 1 + (i & 1);
    out[i] =
        static_cast<uint8_t>((row0[2 * i] + row0[2 * i + 1] + row1[2 * i] + row1[2 * i + 1] + bias) >> 2);
  }
}

}  // namespace scalar
}  // namespace jpegk
