// Saving as JPEG through the format object, end to end: what only the JPEG
// save does (BothFormatsSaveTest.cpp has what both do).

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>

#include "formats/CreatableGridCoverageFormatJFIF.h"
#include "minihost/base/PreferenceStore.h"
#include "minihost/testing/LogCapture.h"
#include "tests/support/Decode.h"
#include "tests/support/SaveFixture.h"

using tamsor::raster::ParameterMap;
using testsupport::DecodeJpeg;
using testsupport::FileExists;
using testsupport::ReadFileBytes;

namespace {

// The entries are in zigzag order because a DQT segment stores them so, which allows a direct
// comparison with the bytes of the file.
const uint8_t kLuminanceZigzag[64] = {
    16, 11,  12, 14, 12, 10, 16,  14,  13,  14, 18, 17,  16,  19,  24,  40,  26, 24,  22,  22, 24, 49,
    35, 37,  29, 40, 58, 51, 61,  60,  57,  51, 56, 55,  64,  72,  92,  78,  64, 68,  87,  69, 55, 56,
    80, 109, 81, 87, 95, 98, 103, 104, 103, 62, 77, 113, 121, 112, 100, 120, 92, 101, 103, 99};

// Computes the table expected for a quality, independently of the encoder. Quality 50 gives s =
// 100 and leaves the table as it is; 87 gives s = 26, so the first entry becomes (16 * 26 + 50) /
// 100 = 4. Quality 0 means the unscaled table and must return early, as it would divide by zero
// below.
std::vector<uint8_t> ScaledLuminance(int quality) {
  std::vector<uint8_t> table(kLuminanceZigzag, kLuminanceZigzag + 64);
  if (quality == 0) return table;
  const int q = std::min(quality, 100);
  const int s = q < 50 ? 5000 / q : 200 - 2 * q;
  // The lower bound matters at quality 100, where s is 0 and each entry would become 0, which is
  // not a valid divisor; all become 1.
  for (uint8_t& e : table) e = static_cast<uint8_t>(std::clamp((e * s + 50) / 100, 1, 255));
  return table;
}

// The 64 entries of the first DQT segment of a JPEG file.
std::vector<uint8_t> FirstQuantTable(const std::vector<uint8_t>& file) {
  // The search starts after the two SOI bytes. The marker takes 2 bytes, the length 2 and the
  // precision and table number 1, so the entries lie at i + 5 to i + 68. A file without the
  // segment gives an empty table, which matches no expected one.
  for (size_t i = 2; i + 69 <= file.size(); ++i)
    if (file[i] == 0xFF && file[i + 1] == 0xDB) return std::vector<uint8_t>(&file[i + 5], &file[i + 69]);
  return {};
}

// Width and height in the SOF0 segment.
std::pair<int, int> FrameSize(const std::vector<uint8_t>& file) {
  // After the marker, the length and the precision byte come the height at i + 5 and the width at
  // i + 7, both big-endian. The file has the height first, so the pair is returned the other way
  // round.
  for (size_t i = 2; i + 9 <= file.size(); ++i)
    if (file[i] == 0xFF && file[i + 1] == 0xC0)
      return {file[i + 7] << 8 | file[i + 8], file[i + 5] << 8 | file[i + 6]};
  return {0, 0};
}

typedef FormatSave<CreatableGridCoverageFormatJFIF> JpegSave;

TEST_F(JpegSave, WritesImageAndSideFilesThatDecode) {
  // Neither 37 nor 21 is a multiple of 8, so the right and bottom blocks are only partly covered
  // by the image.
  auto source = Asymmetric(37, 21, 3);
  source->SetGeoreferencing(testsupport::Utm33());
  ASSERT_TRUE(Save(source, "out.jpg"));
  EXPECT_EQ(Files(), (std::vector<std::string>{"out.jgw", "out.jpg", "out.jpg.aux.xml", "out.prj"}));
  const testsupport::DecodedImage image = DecodeJpeg(ReadFileBytes(Path("out.jpg")));
  ASSERT_EQ(image.error, "");
  EXPECT_EQ(image.width, 37);
  EXPECT_EQ(image.height, 21);
  EXPECT_EQ(image.channels, 3);
}

struct Refusal {
  // GoogleTest builds the test name from this through PrintTo, so it must be unique among the
  // cases and contain only letters, digits and underscores.
  const char* name;
  long width, height;
  int bands;
  int pixelType;
  bool thematic;
  const wchar_t* message;
};

// The case's name, in test names and failure messages.
void PrintTo(const Refusal& c, std::ostream* out) { *out << c.name; }

class JpegRefusal : public JpegSave, public ::testing::WithParamInterface<Refusal> {};

TEST_P(JpegRefusal, RaisesBeforeAnyFileIsCreated) {
  const Refusal& r = GetParam();
  auto source = boost::make_shared<minihost::MemoryDataSource>(r.width, r.height, r.bands, r.pixelType);
  source->SetThematic(r.thematic);
  EXPECT_EQ(SaveError(source, "refused.jpg"), r.message);
  EXPECT_TRUE(Files().empty());
}

// 65536 is the first size over the limit. Width and height are each tried alone with the other
// side at 1, so each check is seen to work by itself and the sources stay small.
INSTANTIATE_TEST_SUITE_P(
    Cases, JpegRefusal,
    ::testing::Values(
        Refusal{"thematic", 8, 8, 1, tgrid::PixelTypeU8, true, L"Input image must be athematic"},
        Refusal{
            "tooWide", 65536, 1, 1, tgrid::PixelTypeU8, false,
            L"JPEG/JFIF format imposes an uncompressed limit of 65535 to the number of rows and columns."},
        Refusal{
            "tooHigh", 1, 65536, 3, tgrid::PixelTypeU8, false,
            L"JPEG/JFIF format imposes an uncompressed limit of 65535 to the number of rows and columns."}),
    ::testing::PrintToStringParamName());

TEST_F(JpegSave, SixtyFiveThousandFiveHundredThirtyFivePasses) {
  ASSERT_TRUE(Save(boost::make_shared<minihost::MemoryDataSource>(65535, 1, 1), "wide.jpg"));
  ASSERT_TRUE(Save(boost::make_shared<minihost::MemoryDataSource>(1, 65535, 3), "high.jpg"));
  // libjpeg-turbo decodes at most 65500 pixels a side, so read the frame header.
  EXPECT_EQ(FrameSize(ReadFileBytes(Path("wide.jpg"))), std::make_pair(65535, 1));
  EXPECT_EQ(FrameSize(ReadFileBytes(Path("high.jpg"))), std::make_pair(1, 65535));
}

struct QualityCase {
  const char* name;
  ParameterMap parameters;
  const wchar_t* preference;  // num_quality, or null
  // The quality the file should show; 0 stands for the unscaled table, not for the worst quality.
  int expected;
  bool warns;
};

// The case's name, in test names and failure messages.
void PrintTo(const QualityCase& c, std::ostream* out) { *out << c.name; }

class JpegQuality : public JpegSave, public ::testing::WithParamInterface<QualityCase> {};

TEST_P(JpegQuality, ParameterElsePreferenceElseDefault) {
  const QualityCase& c = GetParam();
  // A null preference leaves the setting absent, which is a different case from an empty or
  // invalid value.
  if (c.preference != nullptr) minihost::SetPreference(L"jfif", L"num_quality", c.preference);
  // The capture has to exist before the save, or the warning would be missed.
  minihost::LogCapture capture;
  ASSERT_TRUE(Save(Asymmetric(16, 16, 1), "q.jpg", c.parameters));
  // The quality is read back from the quantisation table. It is fine enough to tell truncation
  // from rounding: for 92 the first entry is 3, for 93 it is 2.
  EXPECT_EQ(FirstQuantTable(ReadFileBytes(Path("q.jpg"))), ScaledLuminance(c.expected));
  EXPECT_EQ(capture.Warnings().size(), c.warns ? 1u : 0u);
  if (c.warns) {
    EXPECT_EQ(capture.Warnings()[0].second, L"Invalid quality specified (150).");
  }
}

// A parameter out of range is warned about and then treated as absent, so the preference or else
// 87 applies. Preferences are handled differently and without a warning: 92.7 loses its fraction,
// 1e300 is held at 100 and NaN falls back to 87.
INSTANTIATE_TEST_SUITE_P(
    Cases, JpegQuality,
    ::testing::Values(QualityCase{"default", {}, nullptr, 87, false},
                      QualityCase{"parameter", {{L"Quality", 50ul}}, L"20", 50, false},
                      QualityCase{"invalidParameter", {{L"Quality", 150ul}}, nullptr, 87, true},
                      QualityCase{"invalidParameterUsesPreference", {{L"Quality", 150ul}}, L"60", 60, true},
                      QualityCase{"preferenceTruncated", {}, L"92.7", 92, false},
                      QualityCase{"preferenceZeroUnscaled", {}, L"0", 0, false},
                      QualityCase{"preferenceNaNIsDefault", {}, L"nan", 87, false},
                      QualityCase{"preferenceHugeSaturates", {}, L"1e300", 100, false}),
    ::testing::PrintToStringParamName());

// The value 50 is in range, but it is an int where the parameter has to be an unsigned long
// (50ul). A wrong type is an error, unlike a wrong value, which only gives a warning.
TEST_F(JpegSave, WronglyTypedQualityRaisesBeforeWriting) {
  EXPECT_EQ(SaveError(Asymmetric(8, 8, 1), "typed.jpg", {{L"Quality", 50}}),
            L"Wrong type for value provided as parameter: Quality");
  EXPECT_TRUE(Files().empty());
}

TEST_F(JpegSave, SourceExceptionLeavesUnchangedAndRemovesPartialFile) {
  auto source = Asymmetric(64, 64, 3);
  source->ThrowFromReadPixelBlockAt(2);
  // The injected type itself must arrive, so the save may clean up on the way out but must not
  // swallow or wrap the exception.
  EXPECT_THROW(Save(source, "thrown.jpg"), minihost::InjectedFault);
  EXPECT_TRUE(Files().empty());
}

TEST_F(JpegSave, FileUriIsDecoded) {
  auto source = Asymmetric(8, 8, 1);
  CreatableGridCoverageFormatJFIF format;
  // The escapes are a space and the two UTF-8 bytes of é, so the decoder has to join %C3%A9 into
  // one character rather than treat each byte as its own.
  const std::wstring uri = L"file://" + minihost::FromUtf8(directory) + L"/with%20space%C3%A9.jpg";
  boost::shared_ptr<tgrid::GriddedDataSource> shared = source;
  ASSERT_TRUE(format.SaveAs(shared, urilib::URI(uri), ParameterMap()));
  EXPECT_TRUE(FileExists(Path("with space\xC3\xA9.jpg")));
}

}  // namespace
