// Colour conversion, scalar reference.
//
// The T.871 equations in 16-bit fixed point, in the form 16-bit vector lanes
// compute: luma in units of 1/256 as a sum of high halves of
// (value · 256) · (coefficient · 2^16), then each chroma component from its
// difference to luma with one multiply, as T.871's Cb = 128 + (B − Y) / 1.772
// and Cr = 128 + (R − Y) / 1.402 have it:
//
//   L  = hi(256 r, 19595) + hi(256 g, 38470) + hi(256 b, 7471)
//   Y  = (L + 128) >> 8
//   Cb = (hi(avg(256 b, 65453 − L), 36984) − 2021) >> 7
//   Cr = (hi(avg(256 r, 65453 − L), 46744) − 6895) >> 7
//
// where hi(x, k) = (x · k) >> 16 and avg(a, c) = (a + c + 1) >> 1. The mean is
// 32727 + ⌊(256 b − L) / 2⌋: B − Y in units of 1/128, offset into 0..65535
// (in units of 1/256 it would not fit 16 bits); 65453 − L cannot wrap, as
// L ≤ 65280. 36984 and 46744 are 2^16 / 1.772 and 2^16 / 1.402 rounded down;
// 2021 and 6895 take off the offset's product and add 128.5 in units of
// 1/128, rounded. 65453 is the base in 65280..65535 that leaves the fewest
// results 1 off the exact T.871 value rounded; every result is within 1 of
// it, and the chroma stays within 0..32767 before the shift, so even 255.5
// needs no limit.

#include <cstddef>

#include "jpeg/kernels/ColourConstants.h"
#include "jpeg/kernels/ScalarReference.h"

namespace jpegk {
namespace scalar {
namespace {

inline uint32_t High(uint32_t value, uint32_t coefficient) { return (value * coefficient) >> 16; }

inline uint8_t Chroma(uint32_t value256, uint32_t lumaComplement, uint32_t scale, uint32_t bias) {
  return static_cast<uint8_t>((High((value256 + lumaComplement + 1) >> 1, scale) - bias) >> 7);
}

inline void ConvertPixel(int r, int g, int b, uint8_t* y, uint8_t* cb, uint8_t* cr) {
  const uint32_t r256 = static_cast<uint32_t>(r) << 8, g256 = static_cast<uint32_t>(g) << 8,
                 b256 = static_cast<uint32_t>(b) << 8;
  using namespace colour;
  const uint32_t luma = High(r256, kLumaRed) + High(g256, kLumaGreen) + High(b256, kLumaBlue);
  *y = static_cast<uint8_t>((luma + 128) >> 8);
  *cb = Chroma(b256, kComplementBase - luma, kCbScale, kCbBias);
  *cr = Chroma(r256, kComplementBase - luma, kCrScale, kCrBias);
}

}  // namespace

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

}  // namespace scalar
}  // namespace jpegk
