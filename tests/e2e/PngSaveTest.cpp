// Saving as PNG through the format object, end to end.

#include <cerrno>

#include "SaveFixture.h"
#include "formats/CreatableGridCoverageFormatPNG.h"
#include "support/Decode.h"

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

struct Refusal {
  const char* name;
  long width, height;
  int bands;
  int pixelType;
  const wchar_t* message;
};

class PngRefusal : public PngSave, public ::testing::WithParamInterface<Refusal> {};

TEST_P(PngRefusal, RaisesBeforeAnyFileIsCreated) {
  const Refusal& r = GetParam();
  auto source = boost::make_shared<minihost::MemoryDataSource>(1, 1, r.bands, r.pixelType);
  source->SetBoundaryExtent(r.width, r.height);
  EXPECT_EQ(SaveError(source, "refused.png"), r.message);
  EXPECT_TRUE(Files().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PngRefusal,
    ::testing::Values(Refusal{"pixelLimit", 16000, 16001, 1, tgrid::PixelTypeU8,
                              L"PNG output limited to 256 million pixels."},
                      Refusal{"twoBands", 1, 1, 2, tgrid::PixelTypeU8,
                              L"Please select an input file with only one or three layers."},
                      Refusal{"sixteenBit", 1, 1, 1, tgrid::PixelTypeU16,
                              L"Make sure that input or output image data type must be unsigned 8 bit."}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return info.param.name; });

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

TEST_F(PngSave, PreferencesChooseSideFiles) {
  struct Case {
    const wchar_t *world, *prj;
    bool worldFile, prjFile;
  };
  for (const Case& c : {Case{L"false", L"true", true, true}, Case{L"false", L"false", false, false},
                        Case{L"true", L"false", true, false}}) {
    minihost::SetPreference(L"PNG", L"create_world_file", c.world);
    minihost::SetPreference(L"PNG", L"create_prj_file", c.prj);
    auto source = Asymmetric(4, 4, 3);
    source->SetGeoreferencing(testsupport::Utm33());
    ASSERT_TRUE(Save(source, "side.png"));
    EXPECT_EQ(FileExists(Path("side.pgw")), c.worldFile);
    EXPECT_EQ(FileExists(Path("side.prj")), c.prjFile);
    std::remove(Path("side.pgw").c_str());
    std::remove(Path("side.prj").c_str());
  }
}

TEST_F(PngSave, FailuresGiveFalseAndRemoveThePartialFile) {
  for (int failAt : {0, 1, 3}) {
    minihost::InjectWriteFault(failAt, ENOSPC);
    EXPECT_FALSE(Save(Asymmetric(200, 200, 3), "fail.png")) << failAt;
    minihost::ClearFileFaults();
    EXPECT_FALSE(FileExists(Path("fail.png"))) << failAt;
  }
  auto throwing = Asymmetric(50, 50, 1);
  throwing->SetStripLayout(8, 0);
  throwing->ThrowFromReadPixelBlockAt(3);
  EXPECT_FALSE(Save(throwing, "thrown.png"));
  EXPECT_FALSE(FileExists(Path("thrown.png")));
}

TEST_F(PngSave, ProgressRunsToNinetyEightThenOneHundred) {
  ASSERT_TRUE(Save(Asymmetric(8, 8, 1), "progress.png"));
  const std::vector<double> reports = meter->Reports();
  // 0, then the statistics step from 98 on (one strip: 100), then the driver's 100.
  EXPECT_EQ(reports, (std::vector<double>{0.0, 100.0, 100.0}));
  const std::vector<minihost::ProgressEvent> events = meter->Events();
  EXPECT_EQ(events[1].task, L"Saving to " + WidePath("progress.png"));
  EXPECT_EQ(events[2].high, 98.0);
  EXPECT_EQ(events[3].high, 100.0);
  EXPECT_EQ(events[4].task, L"Saving auxiliary information...");
}

}  // namespace
