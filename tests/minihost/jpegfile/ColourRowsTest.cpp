// The colour row kernels: every vector set this machine runs against the
// scalar reference, and the whole statistics decode against libjpeg-turbo's
// own decode of the same files, grey and colour, at sizes around the MCUs
// and the vector widths.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "formats/CreatableGridCoverageFormatJFIF.h"
#include "minihost/jpegfile/ColourRows.h"
#include "minihost/jpegfile/JpegDecodeStatistics.h"
#include "minihost/rasters/MemoryDataSource.h"
#include "minihost/statistics/BandStatistics.h"
#include "tests/support/Decode.h"
#include "tests/support/SaveFixture.h"

namespace {

// Red, green and blue of one pixel per tuple. Tuples compare element by element, so sorting puts
// any two lists of the same colours in the same order, with repeated colours kept.
typedef std::vector<std::tuple<uint8_t, uint8_t, uint8_t>> Pixels;

// A padded chroma row: index -1 the same as 0, chromaWidth as chromaWidth - 1.
struct ChromaRow {
  // Holds one byte ahead of the row proper: Row() points at samples[1], which makes Row()[-1] a
  // valid read.
  std::vector<uint8_t> samples;
  const uint8_t* Row() const { return samples.data() + 1; }
};

// A constant of 0 to 255 fills the whole row with that value and draws nothing from random; the
// default of -1 fills it with random bytes. chromaWidth must be at least 1, as the edge copies
// read samples[1] and samples[chromaWidth].
ChromaRow Chroma(size_t chromaWidth, std::mt19937& random, int constant = -1) {
  ChromaRow row;
  // One byte goes in front of the row, so 63 follow its last sample; a wide load that starts near
  // the end of the row stays inside the vector.
  row.samples.resize(chromaWidth + 64);
  for (uint8_t& s : row.samples)
    s = constant >= 0 ? static_cast<uint8_t>(constant) : static_cast<uint8_t>(random());
  // The edge copies come after the fill, which would otherwise overwrite them. For chromaWidth 3
  // the row is samples[1..3], samples[0] repeats the first and samples[4] the last.
  row.samples[0] = row.samples[1];
  row.samples[chromaWidth + 1] = row.samples[chromaWidth];
  return row;
}

// The kernel's pixels of chroma columns [begin, end), sorted: the kernels may
// give them in different orders.
Pixels Convert(const minihost::ColourKernels& kernels, const minihost::ColourRow& row, size_t begin,
               size_t end) {
  // Each chroma column covers two pixels, and an odd width cuts the last column to one. For width
  // 5 and columns [1, 3) this is min(6, 5) - min(2, 5) = 3 pixels.
  const size_t count = std::min(2 * end, row.width) - std::min(2 * begin, row.width);
  // The 64 spare bytes take whole-vector stores that run past count. Only the first count entries
  // are compared.
  std::vector<uint8_t> red(count + 64), green(count + 64), blue(count + 64);
  kernels.convert(row, begin, end, red.data(), green.data(), blue.data());
  Pixels pixels;
  for (size_t i = 0; i < count; ++i) pixels.emplace_back(red[i], green[i], blue[i]);
  std::sort(pixels.begin(), pixels.end());
  return pixels;
}

TEST(ColourKernels, EveryTargetGivesTheScalarPixels) {
  const std::vector<const minihost::ColourKernels*> targets = minihost::RunnableVectorColourKernels();
  // With no targets the loops below would compare nothing and still pass.
  ASSERT_FALSE(targets.empty());
  // The fixed seed gives the same samples on every run, so a failure can be repeated.
  std::mt19937 random(5);
  for (size_t width : {3, 4, 5, 15, 16, 17, 31, 32, 33, 63, 64, 65, 66, 127, 128, 129, 1000, 2049}) {
    // Rounded up so that an odd last pixel has a chroma column: width 17 needs 9.
    const size_t chromaWidth = (width + 1) / 2;
    std::vector<uint8_t> luma(width + 64);
    for (uint8_t& y : luma) y = static_cast<uint8_t>(random());
    // Random chroma, and extremes where the rounding and the clamping bite.
    for (int pattern = 0; pattern < 3; ++pattern) {
      const int constant = pattern == 0 ? -1 : pattern == 1 ? 0 : 255;
      // Cb takes the constant in its near row and Cr in its far row, each blended with a random
      // row. An extreme thus meets arbitrary neighbours, and a kernel that swaps near and far
      // shows up. Pattern 0 leaves all four rows random.
      const ChromaRow cbNear = Chroma(chromaWidth, random, constant), cbFar = Chroma(chromaWidth, random),
                      crNear = Chroma(chromaWidth, random), crFar = Chroma(chromaWidth, random, constant);
      const minihost::ColourRow row = {luma.data(),  cbNear.Row(), cbFar.Row(),
                                       crNear.Row(), crFar.Row(),  width};
      // Spans that start or stop inside the row make a kernel use the real neighbouring column
      // there, not the padded copy. Width 17 gives columns [0, 9), [1, 9), [0, 4) and [3, 9).
      const std::pair<size_t, size_t> spans[] = {
          {0, chromaWidth}, {1, chromaWidth}, {0, chromaWidth / 2}, {chromaWidth / 3, chromaWidth}};
      for (const auto& span : spans) {
        const Pixels want = Convert(minihost::ScalarColourKernels(), row, span.first, span.second);
        for (const minihost::ColourKernels* target : targets) {
          EXPECT_EQ(Convert(*target, row, span.first, span.second), want)
              << target->target << " width " << width << " columns " << span.first << ".." << span.second;
        }
      }
    }
  }
}

// With flat chroma the upsampled value is the sample itself: one row per
// (cb, cr) over every luma value covers the whole colour conversion.
TEST(ColourKernels, EveryTargetConvertsEveryYCbCrAsTheReference) {
  const std::vector<const minihost::ColourKernels*> targets = minihost::RunnableVectorColourKernels();
  std::vector<uint8_t> luma(256 + 64);
  for (size_t y = 0; y < 256; ++y) luma[y] = static_cast<uint8_t>(y);
  // Chroma needs a generator, but with a constant of 0 or more it never draws from it.
  std::mt19937 unused;
  for (int cb = 0; cb < 256; ++cb) {
    const ChromaRow blue = Chroma(128, unused, cb);
    for (int cr = 0; cr < 256; ++cr) {
      const ChromaRow red = Chroma(128, unused, cr);
      // Near and far are the same row, so blending between rows changes nothing, just as blending
      // along a flat row changes nothing. 128 chroma columns cover the 256 luma values.
      const minihost::ColourRow row = {luma.data(), blue.Row(), blue.Row(), red.Row(), red.Row(), 256};
      const Pixels want = Convert(minihost::ScalarColourKernels(), row, 0, 128);
      for (const minihost::ColourKernels* target : targets) {
        // ASSERT stops at the first mismatch; one wrong coefficient could otherwise report
        // failures for thousands of the 65536 chroma pairs.
        ASSERT_EQ(Convert(*target, row, 0, 128), want) << target->target << " cb " << cb << " cr " << cr;
      }
    }
  }
}

class JpegStatisticsDecode : public FormatSave<CreatableGridCoverageFormatJFIF> {};

// Noise over a gradient: busy blocks that ring past 0 and 255, smooth ones.
boost::shared_ptr<minihost::MemoryDataSource> Busy(long width, long height, int bands, uint32_t seed) {
  auto source = boost::make_shared<minihost::MemoryDataSource>(width, height, bands);
  std::mt19937 random(seed);
  for (int b = 0; b < bands; ++b)
    for (long y = 0; y < height; ++y)
      for (long x = 0; x < width; ++x) {
        // The slope along x differs by band, 2, 3 and 4 per column, so mixed-up bands give
        // different moments. Band 1 at x 100, y 10 is (300 + 30) % 256 = 74.
        const int base = static_cast<int>((x * (b + 2) + y * 3) % 256);
        // Noise of -128 to 127 is chosen per 8x8 block, in diagonals: block (0, 0) and block (1,
        // 2) get it, block (1, 0) stays smooth.
        const int noise = (x / 8 + y / 8) % 3 == 0 ? static_cast<int>(random() % 256) - 128 : 0;
        // Clamped before the narrowing cast, which would wrap: 200 + 100 becomes 255, not 44.
        source->SetPixel(b, x, y, static_cast<uint8_t>(std::min(255, std::max(0, base + noise))));
      }
  return source;
}

// The whole-image statistics decode gives the moments of libjpeg-turbo's
// pixels of the same file, exactly.
TEST_F(JpegStatisticsDecode, CountsTheMomentsOfLibjpegTurbosPixels) {
  const std::pair<long, long> sizes[] = {{1, 1},   {2, 2},    {3, 3},    {4, 5},    {5, 4},
                                         {6, 6},   {15, 17},  {16, 16},  {17, 15},  {33, 31},
                                         {64, 65}, {1023, 7}, {7, 1023}, {250, 130}};
  for (int bands : {1, 3}) {
    for (const auto& size : sizes) {
      for (unsigned long quality : {10UL, 75UL, 87UL, 100UL}) {
        const std::string where = std::to_string(bands) + " band(s) " + std::to_string(size.first) + "x" +
                                  std::to_string(size.second) + " quality " + std::to_string(quality);
        tamsor::raster::ParameterMap parameters;
        parameters[L"Quality"] = quality;
        // The quality is also the noise seed, so each quality encodes different noise. Every round
        // uses the name s.jpg, and a failed save must end the test before stale bytes can be read
        // below.
        ASSERT_TRUE(
            Save(Busy(size.first, size.second, bands, static_cast<uint32_t>(quality)), "s.jpg", parameters))
            << where;
        const std::vector<uint8_t> file = testsupport::ReadFileBytes(Path("s.jpg"));
        // Both decoders get the same encoded bytes, so what the encoding loses does not enter the
        // comparison.
        const testsupport::DecodedImage image = testsupport::DecodeJpeg(file);
        ASSERT_TRUE(image.error.empty()) << where << ": " << image.error;
        std::array<minihost::ByteStatistics, 3> want;
        // The pixels are interleaved, so the count is bytes over channels: 15x17 in colour is 765
        // / 3 = 255. A grey image leaves the last two accumulators untouched.
        minihost::ByteStatistics::AddPixels(image.pixels.data(), image.channels,
                                            image.pixels.size() / static_cast<size_t>(image.channels),
                                            want.data());
        // The chunk size is the file size, so the file's bytes fit in one chunk.
        const minihost::JpegStatistics got =
            minihost::JpegBufferStatistics(file.data(), file.size(), file.size(), 1, 0);
        ASSERT_TRUE(got.ok) << where << ": " << got.message;
        ASSERT_EQ(got.components, image.channels) << where;
        for (int c = 0; c < image.channels; ++c) {
          const minihost::BandSummary a = got.bands[static_cast<size_t>(c)].Summarise();
          const minihost::BandSummary b = want[static_cast<size_t>(c)].Summarise();
          EXPECT_EQ(a.count, b.count) << where << " band " << c;
          EXPECT_EQ(a.minimum, b.minimum) << where << " band " << c;
          EXPECT_EQ(a.maximum, b.maximum) << where << " band " << c;
          // Compared without a tolerance: both sides come from the same Summarise, and a single
          // pixel off by one should show.
          EXPECT_EQ(a.mean, b.mean) << where << " band " << c;
          EXPECT_EQ(a.stdDev, b.stdDev) << where << " band " << c;
        }
      }
    }
  }
}

}  // namespace
