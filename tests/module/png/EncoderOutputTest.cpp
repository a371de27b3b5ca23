// The PNG stream the encoder writes: pixels as libspng decodes them, header
// fields and the chunk sequence.

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "tests/module/png/PngTestSupport.h"
#include "tests/support/Decode.h"

namespace {

using testsupport::MemoryStream;

// The test compares what comes out against the bands and mask alone, so stripRows and blockColumns
// may change how the pixels are delivered but not one decoded sample.
struct LayoutCase {
  const char* name;
  int width, height;
  int bands;
  bool holes;
  long stripRows, blockColumns;
};

// The case's name, in test names and failure messages.
void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

class EncoderLayout : public ::testing::TestWithParam<LayoutCase> {};

// Encodes one layout, then checks the chunk sequence, the header fields and the decoded samples in
// that order. A failed encode ends the test at once, since the later steps would otherwise parse a
// partial stream.
TEST_P(EncoderLayout, DecodesToSourceBandsWithMaskAsAlpha) {
  const LayoutCase& c = GetParam();
  auto source = pngtest::MakeSource(c.width, c.height, c.bands, c.holes, c.stripRows, c.blockColumns);
  MemoryStream stream;
  std::string stage;
  ASSERT_EQ(pngtest::Encode(source, pngtest::AlphaDescription(c.width, c.height, c.bands), stream, &stage), 0)
      << "failed at " << stage;

  std::string error;
  const std::vector<pngtest::Chunk> chunks = pngtest::WalkChunks(stream.Bytes(), error);
  ASSERT_EQ(error, "");
  // Three is the least a valid stream can hold: header, one data chunk, end. It must be an ASSERT,
  // because front() and back() below are undefined on an empty list, and a stream of the bare
  // signature gives such a list with no error.
  ASSERT_GE(chunks.size(), 3u);
  EXPECT_EQ(chunks.front().type, "IHDR");
  EXPECT_EQ(chunks.back().type, "IEND");
  // The bounds leave out the first and last chunk. An ancillary chunk such as gAMA between them
  // fails here, so adding metadata to the encoder means changing this test.
  for (size_t i = 1; i + 1 < chunks.size(); ++i) EXPECT_EQ(chunks[i].type, "IDAT") << "chunk " << i;

  const pngtest::Ihdr ihdr = pngtest::ParseIhdr(chunks.front());
  EXPECT_EQ(ihdr.width, static_cast<uint32_t>(c.width));
  EXPECT_EQ(ihdr.height, static_cast<uint32_t>(c.height));
  EXPECT_EQ(ihdr.bitDepth, 8);
  // In PNG, colour type 4 is grey with alpha and 6 is RGB with alpha. The encoder adds alpha even
  // where the case has no mask.
  EXPECT_EQ(ihdr.colourType, c.bands == 1 ? 4 : 6);
  EXPECT_EQ(ihdr.compression, 0);
  EXPECT_EQ(ihdr.filter, 0);
  EXPECT_EQ(ihdr.interlace, 0);

  const testsupport::DecodedImage decoded = testsupport::DecodePng(stream.Bytes());
  ASSERT_EQ(decoded.error, "");
  ASSERT_EQ(decoded.channels, c.bands + 1);
  const std::vector<uint8_t> expected = pngtest::ExpectedPixels(*source);
  ASSERT_EQ(decoded.pixels.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    // Turns the flat index back into a position for the message. For RgbTiny, 3 pixels wide with 4
    // samples each, i = 17 is pixel 4, thus x 1, y 1, sample 1.
    const size_t pixel = i / (c.bands + 1);
    ASSERT_EQ(decoded.pixels[i], expected[i])
        << "x " << pixel % c.width << " y " << pixel / c.width << " sample " << i % (c.bands + 1);
  }
}

// Several sizes are no multiple of the strip or block size, so the last one is short: 23 rows by 5
// leave 3, and 61 columns by 9 leave 7.
INSTANTIATE_TEST_SUITE_P(
    Layouts, EncoderLayout,
    ::testing::Values(
        LayoutCase{"GreyTiny", 3, 2, 1, false, 64, 0}, LayoutCase{"RgbTiny", 3, 2, 3, false, 64, 0},
        LayoutCase{"GreyOddStrips", 37, 23, 1, true, 5, 0}, LayoutCase{"RgbOddStrips", 29, 17, 3, true, 4, 0},
        LayoutCase{"GreyTwoBlocks", 8, 6, 1, true, 3, 5},  // blocks of 5 + 3 columns
        LayoutCase{"RgbTwoBlocks", 8, 6, 3, true, 3, 5}, LayoutCase{"RgbManyBlocks", 61, 19, 3, true, 7, 9},
        LayoutCase{"OneColumn", 1, 9, 3, true, 2, 0}, LayoutCase{"OneRow", 41, 1, 1, true, 64, 8}),
    ::testing::PrintToStringParamName());

// libpng refuses rows wider than 1 000 000 pixels unless its limits are raised.
TEST(EncoderLimits, WritesRowsWiderThanLibpngsDefaultLimit) {
  const long width = 1100000;
  auto source = boost::make_shared<minihost::MemoryDataSource>(width, 1, 1);
  // The cast wraps at 256, so x = 86 gives 258 - 256 = 2. As 3 is odd, 256 neighbouring pixels
  // hold 256 different values, and a shifted or dropped pixel shows up.
  for (long x = 0; x < width; ++x) source->Band(0)[static_cast<size_t>(x)] = static_cast<uint8_t>(x * 3);
  MemoryStream stream;
  std::string stage;
  ASSERT_EQ(pngtest::Encode(source, pngtest::AlphaDescription(width, 1, 1), stream, &stage), 0)
      << "failed at " << stage;
  const testsupport::DecodedImage decoded = testsupport::DecodePng(stream.Bytes());
  ASSERT_EQ(decoded.error, "");
  ASSERT_EQ(decoded.width, width);
  // Two samples per pixel, grey and alpha. The size is asserted first because the loop below
  // indexes up to 2 * width - 1.
  ASSERT_EQ(decoded.pixels.size(), static_cast<size_t>(width) * 2);
  for (long x = 0; x < width; ++x) {
    ASSERT_EQ(decoded.pixels[2 * x], static_cast<uint8_t>(x * 3)) << "x " << x;
    // The source was given no mask, so its pixels must come out opaque.
    ASSERT_EQ(decoded.pixels[2 * x + 1], 255) << "x " << x;
  }
}

}  // namespace
