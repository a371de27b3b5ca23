// Forward DCT with quantisation against the T.81 A.3.3 double sum evaluated
// term by term in long double, and in exact integers for the four coefficients
// whose value is rational (u, v in {0, 4}, where the cosines are 1 and ±1/√2).
// The kernel computes in float: a coefficient may round the other way only
// where the exact quotient lies within float error of a half.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "jpeg/kernels/JpegKernels.h"
#include "tests/module/jpeg/kernels/StandardTables.h"

namespace {

using Block = std::array<uint8_t, 64>;

const jpegk::KernelSet& Kernels() { return jpegk::ScalarKernels(); }

class NaiveDct {
 public:
  NaiveDct() {
    const long double pi = std::acos(-1.0L);
    for (int u = 0; u < 8; ++u) {
      for (int x = 0; x < 8; ++x) cosine_[u][x] = std::cos((2 * x + 1) * u * pi / 16);
    }
  }

  // F(u,v) = 1/4 C(u) C(v) ΣyΣx (f − 128) cos((2x+1)uπ/16) cos((2y+1)vπ/16).
  void Transform(const Block& block, long double out[64]) const {
    for (int v = 0; v < 8; ++v) {
      for (int u = 0; u < 8; ++u) {
        long double sum = 0;
        for (int y = 0; y < 8; ++y) {
          for (int x = 0; x < 8; ++x) sum += (block[y * 8 + x] - 128) * cosine_[u][x] * cosine_[v][y];
        }
        const long double cu = u == 0 ? 1 / std::sqrt(2.0L) : 1;
        const long double cv = v == 0 ? 1 / std::sqrt(2.0L) : 1;
        out[v * 8 + u] = sum * cu * cv / 4;
      }
    }
  }

 private:
  long double cosine_[8][8];
};

// Random noise, gradients, edges, flat blocks, checkerboards and extremes.
std::vector<Block> SampleBlocks() {
  std::vector<Block> blocks;
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int n = 0; n < 12000; ++n) {
    Block block;
    for (auto& sample : block) sample = static_cast<uint8_t>(byte(random));
    blocks.push_back(block);
  }
  for (int n = 0; n < 2000; ++n) {  // smooth content: a plane plus a little noise
    const int base = byte(random), dx = byte(random) % 33 - 16, dy = byte(random) % 33 - 16;
    const int noise = byte(random) % 6;
    Block block;
    for (int i = 0; i < 64; ++i) {
      const int value = base + dx * (i % 8 - 4) + dy * (i / 8 - 4) + (noise ? byte(random) % (noise + 1) : 0);
      block[i] = static_cast<uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
    }
    blocks.push_back(block);
  }
  for (int value = 0; value < 256; ++value) {
    Block flat;
    flat.fill(static_cast<uint8_t>(value));
    blocks.push_back(flat);
  }
  for (int low : {0, 16, 100}) {
    for (int high : {128, 200, 255}) {
      for (int edge = 1; edge < 8; ++edge) {
        Block vertical, horizontal, diagonal;
        for (int i = 0; i < 64; ++i) {
          const int x = i % 8, y = i / 8;
          vertical[i] = static_cast<uint8_t>(x < edge ? low : high);
          horizontal[i] = static_cast<uint8_t>(y < edge ? low : high);
          diagonal[i] = static_cast<uint8_t>(x + y < 2 * edge ? low : high);
        }
        blocks.insert(blocks.end(), {vertical, horizontal, diagonal});
      }
      for (int cell : {1, 2, 4}) {
        Block checkers;
        for (int i = 0; i < 64; ++i)
          checkers[i] = static_cast<uint8_t>(((i % 8) / cell + (i / 8) / cell) % 2 ? high : low);
        blocks.push_back(checkers);
      }
    }
  }
  for (int i = 0; i < 256; ++i) {  // 0/255 extremes in many patterns
    Block extremes;
    for (int j = 0; j < 64; ++j) extremes[j] = ((i * 0x9E3779B1u >> (j % 29)) ^ (j * i)) & 1 ? 255 : 0;
    blocks.push_back(extremes);
  }
  return blocks;
}

// For u, v in {0, 4}: F(u,v) = 1/8 ΣyΣx (f − 128) σu(x) σv(y), where σ0 = 1 and
// σ4(x) is the sign of cos((2x+1)π/4). Rounded half away from zero in integers.
bool IsRational(int index) { return index % 4 == 0 && index / 8 % 4 == 0; }

long ExactRationalQuotient(const Block& block, int index, int divisor) {
  const int sign4[8] = {1, -1, -1, 1, 1, -1, -1, 1};
  const int u = index % 8, v = index / 8;
  long sum = 0;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) sum += (block[y * 8 + x] - 128) * (u ? sign4[x] : 1) * (v ? sign4[y] : 1);
  }
  const long denominator = 8L * divisor;  // F / divisor = sum / denominator
  const long magnitude = (2 * std::labs(sum) + denominator) / (2 * denominator);
  return sum < 0 ? -magnitude : magnitude;
}

struct Comparison {
  long coefficients = 0;
  long differing = 0;
  long differingRational = 0;
  long differingOffHalf = 0;  // where the exact quotient is not within float error (2e-3) of a half
  int worst = 0;
};

Comparison Compare(const std::vector<Block>& blocks, const std::array<uint8_t, 64>& zigzagTable) {
  jpegk::ForwardQuantTable table;
  jpegk::BuildForwardQuantTable(zigzagTable.data(), &table);
  const std::array<int, 64> order = kerneltest::ZigzagOrder();
  int divisor[64];
  for (int k = 0; k < 64; ++k) divisor[order[k]] = zigzagTable[k];

  static const NaiveDct dct;
  Comparison result;
  for (const Block& block : blocks) {
    int16_t have[64];
    Kernels().forwardDctQuant(block.data(), 8, &table, have);
    long double exact[64];
    dct.Transform(block, exact);
    for (int i = 0; i < 64; ++i) {
      const long want =
          IsRational(i) ? ExactRationalQuotient(block, i, divisor[i]) : std::lround(exact[i] / divisor[i]);
      const int diff = static_cast<int>(std::labs(have[i] - want));
      ++result.coefficients;
      if (diff != 0) ++result.differing;
      if (diff != 0 && IsRational(i)) ++result.differingRational;
      const long double quotient = exact[i] / divisor[i];
      if (diff != 0 && std::fabs(quotient - std::floor(quotient) - 0.5L) > 2e-3L) ++result.differingOffHalf;
      if (diff > result.worst) result.worst = diff;
    }
  }
  return result;
}

TEST(ForwardDctQuant, AgreesWithTheExactTransformRounded) {
  const std::vector<Block> blocks = SampleBlocks();
  std::array<uint8_t, 64> ones;
  ones.fill(1);
  struct Case {
    const char* name;
    std::array<uint8_t, 64> table;
    long maxDifferingPerMillion;
  };
  const Case cases[] = {
      {"K.1 quality 87", kerneltest::ScaledZigzag(kerneltest::kLuminanceQuant, 87), 1000},
      {"K.2 quality 87", kerneltest::ScaledZigzag(kerneltest::kChrominanceQuant, 87), 1000},
      {"K.1 quality 50", kerneltest::ScaledZigzag(kerneltest::kLuminanceQuant, 50), 1000},
      {"quality 100 (all ones)", ones, 10000},
  };
  for (const Case& c : cases) {
    const Comparison result = Compare(blocks, c.table);
    std::printf("%s: %ld of %ld coefficients differ\n", c.name, result.differing, result.coefficients);
    EXPECT_LE(result.worst, 1) << c.name;
    EXPECT_EQ(result.differingRational, 0) << c.name << ": the rational coefficients must be exact";
    EXPECT_EQ(result.differingOffHalf, 0) << c.name << ": differences are acceptable only at rounding ties";
    EXPECT_LT(result.differing * 1000000, c.maxDifferingPerMillion * result.coefficients) << c.name;
  }
}

TEST(ForwardDctQuant, FlatBlocksGiveOnlyTheirDcRoundedHalfAwayFromZero) {
  struct Case {
    uint8_t value;
    uint8_t dcDivisor;
    int16_t dc;
  };
  const Case cases[] = {
      {128, 1, 0},  {0, 1, -1024}, {255, 1, 1016}, {129, 16, 1}, {127, 16, -1},  // ±0.5 round away from zero
      {131, 16, 2},                                                              // 1.5
      {133, 16, 3},                                                              // 2.5
      {130, 3, 5},                                                               // 5.33
      {0, 255, -4},                                                              // −4.02
  };
  for (const Case& c : cases) {
    std::array<uint8_t, 64> zigzag;
    zigzag.fill(7);
    zigzag[0] = c.dcDivisor;
    jpegk::ForwardQuantTable table;
    jpegk::BuildForwardQuantTable(zigzag.data(), &table);
    Block block;
    block.fill(c.value);
    int16_t out[64];
    Kernels().forwardDctQuant(block.data(), 8, &table, out);
    EXPECT_EQ(out[0], c.dc) << "value " << int(c.value) << " divisor " << int(c.dcDivisor);
    for (int i = 1; i < 64; ++i) EXPECT_EQ(out[i], 0) << "value " << int(c.value) << " coefficient " << i;
  }
}

TEST(ForwardDctQuant, ReadsEightRowsAtTheGivenStepAndWritesNaturalOrder) {
  // A horizontal cosine of frequency 1 placed inside a wider image: the result
  // equals that of the packed block, and the one large coefficient F(1,0) sits
  // at natural index 1 (row 0, column 1), not at zig-zag position 1.
  constexpr int kStep = 21, kOffset = 5;
  const double pi = std::acos(-1.0);
  Block packed;
  std::vector<uint8_t> image(kStep * 8, 255);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      packed[y * 8 + x] = static_cast<uint8_t>(std::lround(128 + 100 * std::cos((2 * x + 1) * pi / 16)));
      image[y * kStep + kOffset + x] = packed[y * 8 + x];
    }
  }
  std::array<uint8_t, 64> ones;
  ones.fill(1);
  jpegk::ForwardQuantTable table;
  jpegk::BuildForwardQuantTable(ones.data(), &table);
  int16_t fromImage[64], fromPacked[64];
  Kernels().forwardDctQuant(image.data() + kOffset, kStep, &table, fromImage);
  Kernels().forwardDctQuant(packed.data(), 8, &table, fromPacked);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(fromImage[i], fromPacked[i]) << "coefficient " << i;
  EXPECT_NEAR(fromPacked[1], 566, 1);  // 1/4 · 1/√2 · 8 · 4 · 100 = 565.7
  EXPECT_EQ(fromPacked[8], 0);
}

}  // namespace
