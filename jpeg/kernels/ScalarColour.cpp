// Colour conversion and 2×2 downsampling, scalar reference.
//
// The T.871 coefficients are exact decimal fractions, so each component is an
// integer numerator over 1000 (Y) or 62500 (Cb, Cr, after cancelling a common
// factor of 16) and the rounded value is found by exact integer division:
//
//   Y  = (299 R + 587 G + 114 B + 500) / 1000
//   Cb = (8000000 - 10546 R - 20704 G + 31250 B + 31250) / 62500
//   Cr = (8000000 + 31250 R - 26168 G - 5082 B + 31250) / 62500
//
// Halves round up, and the one value that reaches 256 (255.5) is limited to
// 255. Numerators never go negative (the smallest Cb or Cr is 0.5) and stay
// below 2^24.

#include <algorithm>
#include <cstddef>

#include "jpeg/kernels/ScalarReference.h"

namespace jpegk {
namespace scalar {
namespace {

inline uint8_t Limit255(int value) { return static_cast<uint8_t>(std::min(value, 255)); }

}  // namespace

void RgbToYCbCr(const uint8_t* rgb, int srcStep, int width, int rows, uint8_t* y, uint8_t* cb, uint8_t* cr,
                int dstStep) {
  for (int row = 0; row < rows; ++row) {
    const uint8_t* in = rgb + static_cast<std::ptrdiff_t>(row) * srcStep;
    const std::ptrdiff_t base = static_cast<std::ptrdiff_t>(row) * dstStep;
    for (int i = 0; i < width; ++i) {
      const int r = in[3 * i];
      const int g = in[3 * i + 1];
      const int b = in[3 * i + 2];
      y[base + i] = static_cast<uint8_t>((299 * r + 587 * g + 114 * b + 500) / 1000);
      cb[base + i] = Limit255((8000000 - 10546 * r - 20704 * g + 31250 * b + 31250) / 62500);
      cr[base + i] = Limit255((8000000 + 31250 * r - 26168 * g - 5082 * b + 31250) / 62500);
    }
  }
}

void DownsampleH2V2(const uint8_t* row0, const uint8_t* row1, int inWidth, uint8_t* out) {
  for (int i = 0; i < inWidth / 2; ++i) {
    out[i] = static_cast<uint8_t>((row0[2 * i] + row0[2 * i + 1] + row1[2 * i] + row1[2 * i + 1] + 2) >> 2);
  }
}

}  // namespace scalar
}  // namespace jpegk
