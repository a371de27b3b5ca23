// The statistics decode split into bands of MCU rows counts exactly what a
// whole-image libjpeg decode counts, at the sizes where bands, MCU rows and
// chunks of the file meet.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/CreatableGridCoverageFormatJFIF.h"
#include "minihost/jpegfile/JpegDecodeStatistics.h"
#include "tests/support/Decode.h"
#include "tests/support/SaveFixture.h"

namespace {

class JpegBandDecode : public FormatSave<CreatableGridCoverageFormatJFIF> {
 protected:
  // Encodes a test image and returns the file's bytes. The name leaves out the band count, so grey
  // and colour images of one size share a name; callers work on the returned bytes, not on the
  // file. EXPECT is used because a gtest ASSERT cannot stand in a function that returns a value.
  std::vector<uint8_t> Written(long width, long height, int bands) {
    auto source = Asymmetric(width, height, bands);
    const std::string name = "b" + std::to_string(width) + "x" + std::to_string(height) + ".jpg";
    EXPECT_TRUE(Save(source, name));
    return testsupport::ReadFileBytes(Path(name));
  }
};

// A failed ASSERT here returns from this helper only; the calling test carries on with its next
// checks.
void ExpectSameCounts(const minihost::JpegStatistics& got, const minihost::JpegStatistics& want,
                      const std::string& where) {
  ASSERT_TRUE(got.ok) << where << ": " << got.message;
  ASSERT_TRUE(want.ok) << where << ": " << want.message;
  EXPECT_EQ(got.width, want.width) << where;
  EXPECT_EQ(got.height, want.height) << where;
  // Must hold before the loop, which indexes the bands of both results by want's component count.
  ASSERT_EQ(got.components, want.components) << where;
  for (int c = 0; c < want.components; ++c) {
    const minihost::BandSummary a = got.bands[static_cast<size_t>(c)].Summarise();
    const minihost::BandSummary b = want.bands[static_cast<size_t>(c)].Summarise();
    EXPECT_EQ(a.count, b.count) << where << " band " << c;
    EXPECT_EQ(a.minimum, b.minimum) << where << " band " << c;
    EXPECT_EQ(a.maximum, b.maximum) << where << " band " << c;
    // Exact equality is intended: how the image was split must not change even the last bit.
    EXPECT_EQ(a.mean, b.mean) << where << " band " << c;
    EXPECT_EQ(a.stdDev, b.stdDev) << where << " band " << c;
  }
}

TEST_F(JpegBandDecode, CountsWhatTheWholeImageDecodeCounts) {
  struct Size {
    long width, height;
  };
  // Heights about one and two MCU rows (8 grey, 16 colour) and band edges;
  // widths that are not whole MCUs.
  const Size sizes[] = {{1, 1},   {17, 1},  {33, 15}, {100, 16}, {7, 17},
                        {45, 31}, {61, 33}, {16, 48}, {131, 97}, {250, 130}};
  for (int bands : {1, 3}) {
    for (const Size& size : sizes) {
      const std::vector<uint8_t> file = Written(size.width, size.height, bands);
      // The reference for every split below, made once per file: a single chunk and no band split.
      const minihost::JpegStatistics whole =
          minihost::JpegBufferStatistics(file.data(), file.size(), file.size(), 1, 0);
      // In colour, 97 rows are 7 MCU rows, so bands of 3 leave a last band of one. A value of 0
      // names no band height, yet must still split.
      for (long bandRows : {1L, 2L, 3L, 0L}) {
        // Chunks of 7 bytes make headers and scan data straddle chunk borders many times.
        for (size_t chunk : {size_t{7}, size_t{4096}}) {
          const std::string where = std::to_string(bands) + " band(s) " + std::to_string(size.width) + "x" +
                                    std::to_string(size.height) + ", bands of " + std::to_string(bandRows) +
                                    " MCU rows, chunks of " + std::to_string(chunk);
          // Starts false, so a true afterwards was set by the call. Without that check a fallback
          // to the whole decode would match trivially.
          bool split = false;
          ExpectSameCounts(
              minihost::JpegBufferStatistics(file.data(), file.size(), chunk, 3, bandRows, &split), whole,
              where);
          EXPECT_TRUE(split) << where;
        }
      }
    }
  }
}

// With a mask, each band's rows are counted over the mask's rows of the same
// image rows, as a whole decode counts them.
TEST_F(JpegBandDecode, CountsOverTheMaskWhatTheWholeImageDecodeCounts) {
  // The pattern depends on the image row, firstRow + r, while out is filled from the call's own
  // first row. Any division into bands therefore sees the same mask. Row 0 has zeros at x 0, 5, 10
  // and so on; row 1 at x 1, 6, 11. The fixed 131 must match the width written below.
  const minihost::MaskRows mask = [](long firstRow, long rows, unsigned char* out, char*, size_t) {
    for (long r = 0; r < rows; ++r) {
      for (long x = 0; x < 131; ++x) out[r * 131 + x] = ((x * 7 + (firstRow + r) * 3) % 5 == 0) ? 0 : 200;
    }
    return true;
  };
  for (int bands : {1, 3}) {
    for (long height : {1L, 17L, 97L}) {
      const std::vector<uint8_t> file = Written(131, height, bands);
      const minihost::JpegStatistics whole =
          minihost::JpegBufferStatistics(file.data(), file.size(), file.size(), 1, 0, nullptr, mask);
      // Shows that the mask really leaves pixels out; if it were ignored, both decodes would still
      // agree. Even the one-row image has 27 zeros among its 131 mask values.
      ASSERT_LT(whole.bands[0].Summarise().count, static_cast<uint64_t>(131 * height));
      for (long bandRows : {1L, 3L, 0L}) {
        const std::string where = std::to_string(bands) + " band(s) 131x" + std::to_string(height) +
                                  ", bands of " + std::to_string(bandRows) + " MCU rows";
        bool split = false;
        ExpectSameCounts(
            minihost::JpegBufferStatistics(file.data(), file.size(), 4096, 3, bandRows, &split, mask), whole,
            where);
        EXPECT_TRUE(split) << where;
      }
    }
  }
}

TEST_F(JpegBandDecode, AStreamTheBandsDeclineIsDecodedWhole) {
  // At 16 rows to an MCU row, 40 rows make three, so the image itself is tall enough to split.
  const std::vector<uint8_t> file = Written(40, 40, 3);
  // Bytes between the scan and EOI, which libjpeg reads past; a stream cut short.
  std::vector<uint8_t> extra(file.begin(), file.end() - 2);
  // A reference, so it also sees the bytes inserted into extra on the next line.
  const std::vector<uint8_t>& withExtra = extra;
  // The copy dropped the two-byte EOI marker; this puts two stray bytes in its place and then EOI
  // (FF D9) again.
  extra.insert(extra.end(), {0x12, 0x34, 0xFF, 0xD9});
  const std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<long>(file.size() / 2));
  for (const std::vector<uint8_t>* bytes : {&withExtra, &cut}) {
    // Starts true, so the false expected below has to come from the call.
    bool split = true;
    const minihost::JpegStatistics banded =
        minihost::JpegBufferStatistics(bytes->data(), bytes->size(), 100, 3, 1, &split);
    // Uses the same chunk size of 100, so that chunking cannot explain a difference.
    const minihost::JpegStatistics whole =
        minihost::JpegBufferStatistics(bytes->data(), bytes->size(), 100, 1, 0);
    EXPECT_FALSE(split);
    // The cut stream need not fail or succeed; what matters is that both ways end alike, down to
    // the message.
    EXPECT_EQ(banded.ok, whole.ok);
    EXPECT_EQ(banded.message, whole.message);
    // Guarded because ExpectSameCounts itself requires both decodes to have succeeded.
    if (whole.ok) ExpectSameCounts(banded, whole, "bytes before EOI");
  }
}

}  // namespace
