// Colour conversion and 2×2 downsampling against their defining equations,
// and the fused kernel of the scalar set against the two.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "jpeg/kernels/JpegKernels.h"
#include "jpeg/kernels/ScalarReference.h"

namespace {

// T.871 in double precision, rounded to nearest and limited to 0..255.
struct ColourReference {
  // The first index is the source colour (red, green, blue), the second its value. Each entry is
  // one product of the conversion, so an exact result is three look-ups and a sum. The offset of
  // 128 for Cb and Cr is not in the tables; the test adds it.
  double y[3][256];
  double cb[3][256];
  double cr[3][256];

  ColourReference() {
    for (int v = 0; v < 256; ++v) {
      y[0][v] = 0.299 * v;
      y[1][v] = 0.587 * v;
      y[2][v] = 0.114 * v;
      cb[0][v] = -0.168736 * v;
      cb[1][v] = -0.331264 * v;
      cb[2][v] = 0.5 * v;
      cr[0][v] = 0.5 * v;
      cr[1][v] = -0.418688 * v;
      cr[2][v] = -0.081312 * v;
    }
  }
};

int RoundLimited(double value) {
  // Halves go up: 127.5 becomes 128. The limit is applied after rounding, so 255.5 becomes 256 and
  // then 255.
  const double rounded = std::floor(value + 0.5);
  return static_cast<int>(rounded < 0 ? 0 : (rounded > 255 ? 255 : rounded));
}

TEST(PlanarToYCbCr, WithinOneOfRoundedT871ForEveryRgbTriple) {
  const ColourReference reference;
  std::vector<uint8_t> red(256), green(256), blue(256);
  // Blue runs through all its values along the row while red and green stay constant, so one call
  // covers 256 triples and the two loops below cover all 2^24.
  for (int b = 0; b < 256; ++b) blue[b] = static_cast<uint8_t>(b);
  uint8_t y[256], cb[256], cr[256];
  long differing = 0;
  int worst = 0;
  auto check = [&](double exact, int have) {
    const int diff = std::abs(have - RoundLimited(exact));
    if (diff != 0) ++differing;
    if (diff > worst) worst = diff;
  };
  for (int r = 0; r < 256; ++r) {
    for (int g = 0; g < 256; ++g) {
      red.assign(256, static_cast<uint8_t>(r));
      green.assign(256, static_cast<uint8_t>(g));
      jpegk::scalar::PlanarToYCbCr(red.data(), green.data(), blue.data(), 256, 256, 1, y, cb, cr, 256);
      const double yRG = reference.y[0][r] + reference.y[1][g];
      const double cbRG = 128.0 + reference.cb[0][r] + reference.cb[1][g];
      const double crRG = 128.0 + reference.cr[0][r] + reference.cr[1][g];
      for (int b = 0; b < 256; ++b) {
        check(yRG + reference.y[2][b], y[b]);
        check(cbRG + reference.cb[2][b], cb[b]);
        check(crRG + reference.cr[2][b], cr[b]);
      }
    }
  }
  // 3L << 24 is 50331648, three outputs for each of the 2^24 triples. The last check needs fewer
  // than 503316 of them to differ.
  std::printf("RGB to YCbCr: %ld of %ld values differ by 1 from T.871 rounded\n", differing, 3L << 24);
  EXPECT_LE(worst, 1);
  // The fixed-point terms are truncated: off-by-one results stay rare.
  EXPECT_LT(differing, (3L << 24) / 100);
}

TEST(PlanarToYCbCr, KnownValuesRoundToNearestAndLimitAt255) {
  struct Case {
    uint8_t r, g, b, y, cb, cr;
  };
  // Pure green rounds in both directions: Y = 149.685 gives 150, Cb = 128 - 84.47 = 43.53 gives
  // 44, and Cr = 128 - 106.77 = 21.23 gives 21.
  const Case cases[] = {
      {0, 0, 0, 0, 128, 128},    {255, 255, 255, 255, 128, 128},
      {255, 0, 0, 76, 85, 255},   // Cr = 255.5 is limited to 255
      {0, 0, 255, 29, 255, 107},  // Cb = 255.5 is limited to 255
      {0, 1, 0, 1, 128, 128},     // 0.587, 127.67 and 127.58 round up
      {0, 255, 0, 150, 44, 21},  {128, 128, 128, 128, 128, 128},
  };
  for (const Case& c : cases) {
    uint8_t y = 0, cb = 0, cr = 0;
    jpegk::scalar::PlanarToYCbCr(&c.r, &c.g, &c.b, 1, 1, 1, &y, &cb, &cr, 1);
    EXPECT_EQ(y, c.y) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    EXPECT_EQ(cb, c.cb) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    EXPECT_EQ(cr, c.cr) << int(c.r) << "," << int(c.g) << "," << int(c.b);
  }
}

TEST(PlanarToYCbCr, HonoursStepsAndLeavesBytesOutsideTheRegion) {
  // Both steps exceed the width and differ from each other, so a kernel that used the width or the
  // wrong step would misplace the second row.
  constexpr int kWidth = 3, kRows = 2, kSrcStep = 4, kDstStep = 5;
  std::vector<uint8_t> rgb[3];
  for (int p = 0; p < 3; ++p) {
    rgb[p].assign(kSrcStep * kRows, 0);
    for (int row = 0; row < kRows; ++row) {
      for (int i = 0; i < kWidth; ++i)
        rgb[p][row * kSrcStep + i] = static_cast<uint8_t>(40 * row + 30 * i + 10 * p);
    }
  }
  std::vector<uint8_t> planes[3];
  // 0xEE marks bytes that were not written. The inputs are 120 at most and nearly grey, so no
  // converted value comes near it and a missing or stray write shows.
  for (auto& plane : planes) plane.assign(kDstStep * kRows, 0xEE);
  jpegk::scalar::PlanarToYCbCr(rgb[0].data(), rgb[1].data(), rgb[2].data(), kSrcStep, kWidth, kRows,
                               planes[0].data(), planes[1].data(), planes[2].data(), kDstStep);
  for (int row = 0; row < kRows; ++row) {
    for (int i = 0; i < kDstStep; ++i) {
      uint8_t expected[3] = {0xEE, 0xEE, 0xEE};
      const size_t at = static_cast<size_t>(row) * kSrcStep + i;
      // The expected pixel comes from a one-pixel call, where the steps have no effect. Past the
      // width the marker is expected and the index is not used.
      if (i < kWidth)
        jpegk::scalar::PlanarToYCbCr(&rgb[0][at], &rgb[1][at], &rgb[2][at], 1, 1, 1, &expected[0],
                                     &expected[1], &expected[2], 1);
      for (int p = 0; p < 3; ++p) EXPECT_EQ(planes[p][row * kDstStep + i], expected[p]) << row << "," << i;
    }
  }
}

TEST(DownsampleH2V2, RoundedMeanOfEachTwoByTwoSquareWithTiesAlternating) {
  struct Case {
    uint8_t a, b, c, d, evenColumn, oddColumn;
  };
  // The expected values equal (sum + 1) / 4 in even columns and (sum + 2) / 4 in odd ones, rounded
  // down. Sum 10 gives 2 and 3, sum 1018 gives 254 and 255; the columns differ only where the sum
  // leaves 2 modulo 4.
  const Case cases[] = {
      {0, 0, 0, 0, 0, 0},
      {255, 255, 255, 255, 255, 255},
      {0, 0, 0, 1, 0, 0},
      {0, 0, 1, 1, 0, 1},  // 0.5: down in even columns, up in odd ones
      {0, 1, 1, 1, 1, 1},
      {1, 2, 3, 4, 2, 3},
      {255, 0, 0, 0, 64, 64},
      {255, 255, 255, 0, 191, 191},
      {10, 20, 30, 41, 25, 25},
      {7, 7, 7, 8, 7, 7},
      {254, 255, 255, 254, 254, 255},
  };
  for (const Case& c : cases) {
    // The square is laid down twice, so that the same four samples meet the rule of output column
    // 0 and that of column 1.
    const uint8_t row0[4] = {c.a, c.b, c.a, c.b};
    const uint8_t row1[4] = {c.c, c.d, c.c, c.d};
    uint8_t out[2] = {0xEE, 0xEE};
    jpegk::scalar::DownsampleH2V2(row0, row1, 4, out);
    EXPECT_EQ(out[0], c.evenColumn) << int(c.a) << " " << int(c.b) << " / " << int(c.c) << " " << int(c.d);
    EXPECT_EQ(out[1], c.oddColumn) << int(c.a) << " " << int(c.b) << " / " << int(c.c) << " " << int(c.d);
  }
}

TEST(DownsampleH2V2, APlaneOfTiesKeepsItsMean) {
  // Every 2 × 2 square holds 0, 1, 0, 1: a mean of exactly 0.5 everywhere.
  std::vector<uint8_t> row(512);
  // Each square sums to 2. Rounding all ties up would total 256 and all down 0; alternating gives
  // 128 ones.
  for (int i = 0; i < 512; ++i) row[i] = static_cast<uint8_t>(i % 2);
  std::vector<uint8_t> out(256, 0xEE);
  jpegk::scalar::DownsampleH2V2(row.data(), row.data(), 512, out.data());
  long total = 0;
  for (uint8_t value : out) total += value;
  EXPECT_EQ(total, 128) << "half of the ties round up";
}

TEST(DownsampleH2V2, OddWidthDropsTheLastColumnAndWritesNoFurther) {
  // The squares sum to 12 and 44, which divide by 4 exactly, so the tie rule plays no part. The
  // 200s in the fifth column would show if they entered a mean.
  const uint8_t row0[5] = {0, 4, 8, 12, 200};
  const uint8_t row1[5] = {2, 6, 10, 14, 200};
  uint8_t out[3] = {0xEE, 0xEE, 0xEE};
  jpegk::scalar::DownsampleH2V2(row0, row1, 5, out);
  EXPECT_EQ(out[0], 3);   // 12 / 4
  EXPECT_EQ(out[1], 11);  // 44 / 4
  EXPECT_EQ(out[2], 0xEE);
}

// The fused kernel of the scalar set is the two steps apart: both rows
// converted, the chroma planes extended to 2 · outWidth columns by repeating
// the last image column, then downsampled; Y has width samples and nothing
// after them. Odd widths (the last chroma column averages the last pixel with
// its copy), widths in and beyond one chunk of the reference, and output
// rows reaching far past the image.
TEST(PlanarToYCbCrH2V2, IsTheConversionThenTheDownsamplingOfTheRepeatedEdge) {
  for (int width : {1, 2, 3, 63, 64, 65, 128, 129, 200}) {
    for (int extra : {0, 3, 70}) {
      // Rounded up so that an odd last column gets a sample. Width 65 with extra 3 gives 33 + 3 =
      // 36 samples, from chroma rows of 72 columns in which columns 65 to 71 repeat column 64.
      const int outWidth = (width + 1) / 2 + extra;
      std::vector<uint8_t> planes[2][3];
      for (int k = 0; k < 2; ++k) {
        for (int p = 0; p < 3; ++p) {
          planes[k][p].resize(width);
          // Each plane has its own slope and each row its own offset, so mixed-up planes or rows
          // show in the wider cases.
          for (int i = 0; i < width; ++i)
            planes[k][p][i] = static_cast<uint8_t>((i * (37 + 11 * p) + 101 * k + 13 * (i % 3)) & 255);
        }
      }
      // The two steps apart.
      std::vector<uint8_t> wantY[2], chroma[2][2];  // chroma[Cb or Cr][row]
      for (int k = 0; k < 2; ++k) {
        wantY[k].assign(width + 4, 0xEE);
        for (auto& plane : chroma) plane[k].assign(2 * outWidth, 0);
        // Each call converts a single row, so there is no next row to step to and the steps can be
        // 0.
        jpegk::scalar::PlanarToYCbCr(planes[k][0].data(), planes[k][1].data(), planes[k][2].data(), 0, width,
                                     1, wantY[k].data(), chroma[0][k].data(), chroma[1][k].data(), 0);
        for (auto& plane : chroma) {
          for (int i = width; i < 2 * outWidth; ++i) plane[k][i] = plane[k][width - 1];
        }
      }
      std::vector<uint8_t> want[2];
      for (int p = 0; p < 2; ++p) {
        want[p].assign(outWidth + 4, 0xEE);
        jpegk::scalar::DownsampleH2V2(chroma[p][0].data(), chroma[p][1].data(), 2 * outWidth, want[p].data());
      }
      // Same length and filler as the expected vectors, so comparing whole vectors also checks
      // that the four bytes after the last sample were left alone.
      std::vector<uint8_t> haveY[2] = {std::vector<uint8_t>(width + 4, 0xEE),
                                       std::vector<uint8_t>(width + 4, 0xEE)};
      std::vector<uint8_t> have[2] = {std::vector<uint8_t>(outWidth + 4, 0xEE),
                                      std::vector<uint8_t>(outWidth + 4, 0xEE)};
      const uint8_t* const rgb[2][3] = {{planes[0][0].data(), planes[0][1].data(), planes[0][2].data()},
                                        {planes[1][0].data(), planes[1][1].data(), planes[1][2].data()}};
      uint8_t* const y[2] = {haveY[0].data(), haveY[1].data()};
      jpegk::ScalarKernels().planarToYCbCrH2V2(rgb, width, y, outWidth, have[0].data(), have[1].data());
      for (int k = 0; k < 2; ++k) EXPECT_EQ(haveY[k], wantY[k]) << "width " << width << " Y row " << k;
      for (int p = 0; p < 2; ++p) {
        EXPECT_EQ(have[p], want[p]) << "width " << width << " outWidth " << outWidth << (p ? " Cr" : " Cb");
      }
    }
  }
}

}  // namespace
