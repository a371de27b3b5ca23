// Forward DCT with quantisation, scalar reference.
//
// F(u,v) = C(u) C(v) / 4 · ΣyΣx (f(x,y) − 128) cos((2x+1)uπ/16) cos((2y+1)vπ/16)
// is computed in double precision in two passes over a cosine matrix: rows
// first (sum over x, in order x = 0..7), then columns (sum over y, in order
// y = 0..7), and only then multiplied by a scale and divided by the table
// entry. Row 0 of the matrix is cos(0) = 1 and row 4 is ±cos(π/4) = ±1/√2;
// row 4 is stored as ±1 and its 1/√2 moved into the scale, which becomes
// a(u) a(v) / 4 with a(0) = a(4) = 1/√2 and a(k) = 1 otherwise. The four
// coefficients with u, v in {0, 4}, the only ones that are rational for every
// block, are then integer sums times 1/8, computed exactly, and so are their
// rounding ties. Quotients round to the nearest integer, halves away
// from zero. A vector version that performs the same operations in the same
// order per coefficient yields the same bits.

#include <cmath>
#include <cstddef>

#include "jpeg/kernels/ScalarReference.h"

namespace jpegk {
namespace scalar {
namespace {

// cos(kπ/16) for k = 0..8, correctly rounded.
constexpr double kCosineOfSixteenths[9] = {
    1.0,
    0.9807852804032304,
    0.9238795325112867,
    0.8314696123025452,
    0.7071067811865476,
    0.5555702330196022,
    0.3826834323650898,
    0.19509032201612828,
    0.0,
};

// cos(kπ/16) for any k ≥ 0, from the symmetries of the cosine.
constexpr double CosineOfSixteenths(int k) {
  k %= 32;
  if (k > 16) k = 32 - k;
  return k > 8 ? -kCosineOfSixteenths[16 - k] : kCosineOfSixteenths[k];
}

constexpr double kRootTwoOverEight = 0.1767766952966369;  // √2 / 8, correctly rounded

constexpr DctConstants MakeDctConstants() {
  DctConstants constants{};
  for (int u = 0; u < 8; ++u) {
    for (int x = 0; x < 8; ++x) {
      const double cosine = CosineOfSixteenths((2 * x + 1) * u);
      constants.cosine[u][x] = u == 4 ? (cosine > 0 ? 1.0 : -1.0) : cosine;
    }
  }
  for (int v = 0; v < 8; ++v) {
    for (int u = 0; u < 8; ++u) {
      const int halfRootTwoFactors = (u % 4 == 0) + (v % 4 == 0);
      constants.scale[v * 8 + u] =
          halfRootTwoFactors == 2 ? 0.125 : (halfRootTwoFactors == 1 ? kRootTwoOverEight : 0.25);
    }
  }
  return constants;
}

}  // namespace

constexpr DctConstants kDct = MakeDctConstants();

void ForwardDctQuant(const uint8_t* src, int srcStep, const ForwardQuantTable* table, int16_t* out) {
  double rows[8][8];  // rows[y][u]
  for (int y = 0; y < 8; ++y) {
    const uint8_t* line = src + static_cast<std::ptrdiff_t>(y) * srcStep;
    for (int u = 0; u < 8; ++u) {
      double sum = 0.0;
      for (int x = 0; x < 8; ++x) sum += static_cast<double>(line[x] - 128) * kDct.cosine[u][x];
      rows[y][u] = sum;
    }
  }
  for (int v = 0; v < 8; ++v) {
    for (int u = 0; u < 8; ++u) {
      double sum = 0.0;
      for (int y = 0; y < 8; ++y) sum += kDct.cosine[v][y] * rows[y][u];
      const int index = v * 8 + u;
      const double quotient = sum * kDct.scale[index] / table->divisor[index];
      const double magnitude = std::floor(std::fabs(quotient) + 0.5);
      out[index] = static_cast<int16_t>(quotient < 0.0 ? -magnitude : magnitude);
    }
  }
}

}  // namespace scalar
}  // namespace jpegk
