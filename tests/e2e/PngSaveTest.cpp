// Saving as PNG through the format object, end to end: what only the PNG
// save does (BothFormatsSaveTest.cpp has what both do).

#include "formats/CreatableGridCoverageFormatPNG.h"
#include "tests/support/Decode.h"
#include "tests/support/SaveFixture.h"

using tamsor::raster::ParameterMap;
using testsupport::DecodePng;
using testsupport::FileExists;
using testsupport::ReadFileBytes;

namespace {

typedef FormatSave<CreatableGridCoverageFormatPNG> PngSave;

TEST_F(PngSave, WritesBandsWithMaskAsAlphaAndSideFiles) {
  for (int bands : {1, 3}) {
    auto source = Asymmetric(13, 7, bands);
    std::vector<uint8_t> mask(13 * 7, 255);
    mask[0] = 0;
    mask[13 * 7 - 1] = 0;
    mask[3 * 13 + 5] = 0;
    source->SetMask(mask);
    source->SetGeoreferencing(testsupport::Utm33());
    source->SetStripLayout(3, 5);
    const std::string name = "out" + std::to_string(bands) + ".png";
    ASSERT_TRUE(Save(source, name));
    const testsupport::DecodedImage image = DecodePng(ReadFileBytes(Path(name)));
    ASSERT_EQ(image.error, "");
    ASSERT_EQ(image.width, 13);
    ASSERT_EQ(image.height, 7);
    ASSERT_EQ(image.channels, bands + 1);
    for (long y = 0; y < 7; ++y)
      for (long x = 0; x < 13; ++x) {
        const uint8_t* pixel = &image.pixels[(y * 13 + x) * (bands + 1)];
        for (int b = 0; b < bands; ++b) ASSERT_EQ(pixel[b], source->Band(b)[y * 13 + x]) << x << "," << y;
        ASSERT_EQ(pixel[bands], mask[y * 13 + x]);
      }
  }
  EXPECT_EQ(Files(), (std::vector<std::string>{"out1.pgw", "out1.png", "out1.png.aux.xml", "out1.prj",
                                               "out3.pgw", "out3.png", "out3.png.aux.xml", "out3.prj"}));
}

TEST_F(PngSave, MoreThanTwoHundredFiftySixMillionPixelsAreRefusedBeforeAnyFileIsCreated) {
  auto source = boost::make_shared<minihost::MemoryDataSource>(1, 1, 1);
  source->SetBoundaryExtent(16000, 16001);
  int metersCreated = 0;
  minihost::SetProgressMeterCreator([&metersCreated] {
    ++metersCreated;
    return boost::make_shared<minihost::RecordingMeter>();
  });
  EXPECT_EQ(SaveError(source, "refused.png"), L"PNG output limited to 256 million pixels.");
  EXPECT_EQ(metersCreated, 0);  // the limit is tested before the meter exists
  EXPECT_TRUE(Files().empty());
}

TEST_F(PngSave, ExactlyTwoHundredFiftySixMillionPixelsPassTheLimit) {
  // The extent check passes; the source then fails at its first strip, so the
  // save ends with false instead of encoding 256 million pixels.
  auto source = boost::make_shared<minihost::MemoryDataSource>(1, 1, 1);
  source->SetBoundaryExtent(16000, 16000);
  source->ThrowFromStripReaderAt(0);
  EXPECT_EQ(SaveError(source, "limit.png"), L"(no error)");
  EXPECT_TRUE(Files().empty());
}

TEST_F(PngSave, BlockParametersAreCheckedForTypeOnly) {
  ASSERT_TRUE(Save(Asymmetric(5, 5, 1), "a.png", {{L"BlockWidth", 7ul}, {L"BlockHeight", 3ul}}));
  ASSERT_TRUE(Save(Asymmetric(5, 5, 1), "b.png"));
  EXPECT_EQ(DecodePng(ReadFileBytes(Path("a.png"))).pixels, DecodePng(ReadFileBytes(Path("b.png"))).pixels);
  EXPECT_EQ(SaveError(Asymmetric(5, 5, 1), "c.png", {{L"BlockWidth", std::wstring(L"7")}}),
            L"Wrong type for value provided as parameter: BlockWidth");
  EXPECT_EQ(SaveError(Asymmetric(5, 5, 1), "d.png", {{L"BlockHeight", 7}}),
            L"Wrong type for value provided as parameter: BlockHeight");
  EXPECT_FALSE(FileExists(Path("c.png")));
  EXPECT_FALSE(FileExists(Path("d.png")));
}

// The PNG writer catches what the source raises (the JPEG save lets it through).
TEST_F(PngSave, SourceExceptionGivesFalseAndRemovesThePartialFile) {
  auto throwing = Asymmetric(50, 50, 1);
  throwing->SetStripLayout(8, 0);
  throwing->ThrowFromReadPixelBlockAt(3);
  EXPECT_FALSE(Save(throwing, "thrown.png"));
  EXPECT_FALSE(FileExists(Path("thrown.png")));
}

}  // namespace
