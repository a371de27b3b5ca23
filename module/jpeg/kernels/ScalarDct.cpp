// Forward DCT with quantisation, scalar reference.
//
// The 8 × 8 block goes through the AAN transform in float (its instance for
// the build's baseline target, plain floats): first down each column, then
// along each row. The level shift of 128 only moves out(0,0), by 128 · 64:
// every other output is a difference in which it cancels, and all sums
// before the first multiplication are exact integers, so subtracting 8192
// from out(0,0) gives bit for bit the transform of the shifted samples.
// Each raw output times the table's scale gives the coefficient in units of
// 2^-16, rounded to the nearest integer c (ties to even). The quantised value is c / (d · 2^16) rounded half
// away from zero, computed exactly in integers by QuantiseScaled. The four coefficients with u, v in {0, 4}
// are exact sums times 2^13, so they and their rounding ties are exact; the others carry float rounding of
// about 10^-4.

#include <cmath>
#include <cstddef>

#include "jpeg/kernels/AanTransform-inl.h"
#include "jpeg/kernels/ScalarReference.h"

namespace jpegk {
namespace scalar {

using HWY_NAMESPACE::ForwardAan8;

int16_t QuantiseScaled(int32_t scaled, int32_t bias, int32_t reciprocal) {
  const int32_t magnitude = scaled < 0 ? -scaled : scaled;
  const int32_t units = (magnitude + bias) >> 16;
  const int32_t quotient = (units * reciprocal) >> 19;
  return static_cast<int16_t>(scaled < 0 ? -quotient : quotient);
}

void ForwardDctQuant(const uint8_t* src, int srcStep, const ForwardQuantTable* table, int16_t* out) {
  const auto k = [](float c) { return c; };
  float block[8][8];  // block[y][x], then block[v][x], then block[v][u]
  for (int y = 0; y < 8; ++y) {
    const uint8_t* line = src + static_cast<std::ptrdiff_t>(y) * srcStep;
    for (int x = 0; x < 8; ++x) block[y][x] = static_cast<float>(line[x]);
  }
  for (int x = 0; x < 8; ++x) {
    float column[8];
    for (int y = 0; y < 8; ++y) column[y] = block[y][x];
    ForwardAan8(column, k);
    for (int v = 0; v < 8; ++v) block[v][x] = column[v];
  }
  for (int v = 0; v < 8; ++v) ForwardAan8(block[v], k);
  block[0][0] -= kDcLevelShift;
  for (int v = 0; v < 8; ++v) {
    for (int u = 0; u < 8; ++u) {
      const int index = v * 8 + u;
      const int32_t scaled = static_cast<int32_t>(std::lrint(block[v][u] * table->scale[index]));
      out[index] = QuantiseScaled(scaled, table->bias[index], table->reciprocal[index]);
    }
  }
}

void ForwardDctQuantPairs(const BlockPair* pairs, int count, int16_t* out) {
  for (int i = 0; i < count; ++i, out += 128) {
    ForwardDctQuant(pairs[i].first, pairs[i].srcStep, pairs[i].table, out);
    ForwardDctQuant(pairs[i].second, pairs[i].srcStep, pairs[i].table, out + 64);
  }
}

}  // namespace scalar
}  // namespace jpegk
