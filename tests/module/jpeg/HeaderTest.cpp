// Every byte of the header, against tables and rules written out here and
// against the tables libjpeg-turbo's own encoder writes.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/module/jpeg/JpegTestKit.h"

namespace {

using Bytes = std::vector<uint8_t>;

// T.81 K.1 and K.2 in natural (row-major) order.
const uint8_t kK1[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                         14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                         18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                         49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
const uint8_t kK2[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                         24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                         99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                         99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// The zig-zag walk over an 8×8 block, natural index of each step.
std::vector<int> ZigzagOrder() {
  std::vector<int> order;
  for (int s = 0; s < 15; ++s) {
    for (int i = 0; i <= s; ++i) {
      const int row = s % 2 == 0 ? s - i : i;
      const int col = s - row;
      if (row < 8 && col < 8) order.push_back(row * 8 + col);
    }
  }
  return order;
}

// DQT payload (Pq/Tq and 64 entries) of a base table scaled by quality.
Bytes ExpectedDqt(int id, const uint8_t natural[64], int quality) {
  Bytes payload{static_cast<uint8_t>(id)};
  for (int index : ZigzagOrder()) {
    int e = natural[index];
    if (quality != 0) {
      const int q = std::min(quality, 100);
      const int s = q < 50 ? 5000 / q : 200 - 2 * q;
      e = std::min(255, std::max(1, (e * s + 50) / 100));
    }
    payload.push_back(static_cast<uint8_t>(e));
  }
  return payload;
}

Bytes Word(int v) { return {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)}; }

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// A whole segment: marker, length and payload.
Bytes SegmentBytes(uint8_t marker, const Bytes& payload) {
  return Concat({{0xFF, marker}, Word(static_cast<int>(payload.size()) + 2), payload});
}

struct HeaderCase {
  int channels;
  int width;
  int height;
  int quality;
};

// grey_17x9_q1: in test names and failure messages.
void PrintTo(const HeaderCase& c, std::ostream* out) {
  *out << (c.channels == 1 ? "grey" : "colour") << "_" << c.width << "x" << c.height << "_q" << c.quality;
}

class HeaderBytes : public testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderBytes, MatchTheLayoutByteForByte) {
  const HeaderCase c = GetParam();
  const Bytes file = jpegtest::Encode(jpegtest::PhotoLike(c.width, c.height, c.channels), c.quality);
  const jpegtest::Header header = jpegtest::ParseHeader(file);
  const bool grey = c.channels == 1;

  // The DHT segments come from libjpeg-turbo's own file (its standard tables are K.3 to K.6).
  jpegtest::Pixels small = jpegtest::PhotoLike(16, 16, c.channels);
  const jpegtest::Header turbo = jpegtest::ParseHeader(jpegtest::TurboEncode(small, 75));
  std::vector<Bytes> dht = jpegtest::PayloadsOf(turbo, 0xC4);
  ASSERT_EQ(dht.size(), grey ? 2u : 4u);

  Bytes expected = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J',  'F',  'I',  'F',
                    0x00, 0x01, 0x02, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
  expected = Concat({expected, SegmentBytes(0xDB, ExpectedDqt(0, kK1, c.quality))});
  if (!grey) expected = Concat({expected, SegmentBytes(0xDB, ExpectedDqt(1, kK2, c.quality))});
  const Bytes components = grey ? Bytes{0x01, 0x00, 0x11, 0x00}
                                : Bytes{0x03, 0x00, 0x22, 0x00, 0x01, 0x11, 0x01, 0x02, 0x11, 0x01};
  expected =
      Concat({expected, SegmentBytes(0xC0, Concat({{0x08}, Word(c.height), Word(c.width), components}))});
  // libjpeg-turbo's order is DC 0, AC 0, DC 1, AC 1, as ours.
  for (const Bytes& table : dht) expected = Concat({expected, SegmentBytes(0xC4, table)});
  expected = Concat({expected, grey ? Bytes{0xFF, 0xDA, 0x00, 0x08, 0x01, 0x00, 0x00, 0x00, 0x3F, 0x00}
                                    : Bytes{0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x00, 0x00, 0x01, 0x11, 0x02, 0x11,
                                            0x00, 0x3F, 0x00}});

  ASSERT_GE(file.size(), expected.size());
  EXPECT_EQ(Bytes(file.begin(), file.begin() + expected.size()), expected);
  EXPECT_EQ(header.scanStart, expected.size());
  // The stream ends with EOI.
  EXPECT_EQ(Bytes(file.end() - 2, file.end()), (Bytes{0xFF, 0xD9}));
}

INSTANTIATE_TEST_SUITE_P(Cases, HeaderBytes,
                         testing::Values(HeaderCase{1, 1, 1, 87}, HeaderCase{1, 17, 9, 1},
                                         HeaderCase{1, 64, 40, 50}, HeaderCase{1, 300, 7, 100},
                                         HeaderCase{1, 33, 33, 0}, HeaderCase{1, 65535, 1, 87},
                                         HeaderCase{3, 1, 1, 87}, HeaderCase{3, 31, 17, 1},
                                         HeaderCase{3, 48, 32, 50}, HeaderCase{3, 129, 65, 100},
                                         HeaderCase{3, 20, 20, 0}, HeaderCase{3, 7, 300, 87},
                                         HeaderCase{3, 1, 65535, 30}),
                         testing::PrintToStringParamName());

// The quantisation tables equal libjpeg-turbo's for every quality it takes
// (its scaling rule and base tables are those of T.81 and the IJG).
TEST(QuantisationTables, EqualLibjpegTurbosForEveryQuality) {
  const jpegtest::Pixels pixels = jpegtest::PhotoLike(16, 16, 3);
  for (int quality = 1; quality <= 100; ++quality) {
    const std::vector<Bytes> ours =
        jpegtest::PayloadsOf(jpegtest::ParseHeader(jpegtest::Encode(pixels, quality)), 0xDB);
    const std::vector<Bytes> theirs =
        jpegtest::PayloadsOf(jpegtest::ParseHeader(jpegtest::TurboEncode(pixels, quality)), 0xDB);
    ASSERT_EQ(ours, theirs) << "quality " << quality;
  }
}

// Quality 0 leaves the tables unscaled; a quality above 100 counts as 100.
TEST(QuantisationTables, QualityZeroAndAboveHundred) {
  const jpegtest::Pixels pixels = jpegtest::PhotoLike(16, 16, 3);
  const std::vector<Bytes> unscaled =
      jpegtest::PayloadsOf(jpegtest::ParseHeader(jpegtest::Encode(pixels, 0)), 0xDB);
  EXPECT_EQ(unscaled, (std::vector<Bytes>{ExpectedDqt(0, kK1, 0), ExpectedDqt(1, kK2, 0)}));
  EXPECT_EQ(jpegtest::PayloadsOf(jpegtest::ParseHeader(jpegtest::Encode(pixels, 250)), 0xDB),
            jpegtest::PayloadsOf(jpegtest::ParseHeader(jpegtest::Encode(pixels, 100)), 0xDB));
}

}  // namespace
