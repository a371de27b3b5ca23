#include "minihost/jpegfile/ColourRows.h"

#include <algorithm>

namespace minihost {

namespace {

uint8_t Clamp(int value) { return static_cast<uint8_t>(std::min(255, std::max(0, value))); }

// libjpeg's integer YCbCr to RGB (16 fraction bits, tables of cb - 128 and
// cr - 128), for one pixel.
void ToRgb(int y, int cb, int cr, uint8_t& red, uint8_t& green, uint8_t& blue) {
  const int x = cb - 128, z = cr - 128;
  const int half = 1 << 15;
  red = Clamp(y + ((91881 * z + half) >> 16));
  green = Clamp(y + ((-22554 * x + half - 46802 * z) >> 16));
  blue = Clamp(y + ((116130 * x + half) >> 16));
}

// The triangle filter's column sums: three parts nearest row, one part far row.
int ColumnSum(const uint8_t* near, const uint8_t* far, ptrdiff_t j) { return 3 * near[j] + far[j]; }

// Even pixels lean to the column on their left, odd ones to the right.
int Upsampled(const uint8_t* near, const uint8_t* far, ptrdiff_t j, bool odd) {
  const int here = ColumnSum(near, far, j);
  return odd ? (3 * here + ColumnSum(near, far, j + 1) + 7) >> 4
             : (3 * here + ColumnSum(near, far, j - 1) + 8) >> 4;
}

void Convert(const ColourRow& row, size_t begin, size_t end, uint8_t* red, uint8_t* green, uint8_t* blue) {
  size_t at = 0;
  for (size_t x = 2 * begin; x < std::min(2 * end, row.width); ++x, ++at) {
    const ptrdiff_t j = static_cast<ptrdiff_t>(x / 2);
    const bool odd = x % 2 != 0;
    ToRgb(row.luma[x], Upsampled(row.cbNear, row.cbFar, j, odd), Upsampled(row.crNear, row.crFar, j, odd),
          red[at], green[at], blue[at]);
  }
}

}  // namespace

const ColourKernels& ScalarColourKernels() {
  static const ColourKernels kSet = {"scalar", Convert};
  return kSet;
}

}  // namespace minihost
