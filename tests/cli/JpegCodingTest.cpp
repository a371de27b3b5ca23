// -co OPTIMIZE=YES and -co PROGRESSIVE=YES: the JPEG rewritten losslessly, so
// libjpeg decodes the same pixels as from the default output, the file is no
// bigger than gdal_translate's at the same quality, a progressive file has a
// SOF2 frame, and the side files and statistics are those of the default.

#include <cpl_string.h>
#include <gdal_utils.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/CliFixture.h"
#include "tests/support/Decode.h"

namespace {

// One row of this suite's parameter table. The name ends up in the test's name, so it must be
// unique among the rows and hold nothing but letters, digits and underscores, or GoogleTest
// rejects it. The option is pasted into the command line as text, so one string can carry several
// words, as "-co PROGRESSIVE=ON -co OPTIMIZE=NO" does.
struct CodingCase {
  const char* name;
  int bands;
  const char* quality;
  const char* option;
  uint8_t frame;  // the SOFn marker's second byte
};

// GoogleTest finds this overload by argument-dependent lookup, and PrintToStringParamName builds
// the test's suffix from its output. Without it the struct would print as raw bytes, which make no
// valid test name.
void PrintTo(const CodingCase& c, std::ostream* out) { *out << c.name; }

// The second byte of the first SOFn marker of a JPEG stream, 0 when none.
uint8_t FrameMarker(const std::vector<uint8_t>& jpeg) {
  // The walk starts behind the two-byte start-of-image marker and goes from segment to segment.
  // The bound keeps the marker and the two length bytes after it inside the vector, so an empty or
  // cut-off stream ends the loop and gives 0.
  for (size_t i = 2; i + 3 < jpeg.size();) {
    if (jpeg[i] != 0xFF) return 0;
    const uint8_t marker = jpeg[i + 1];
    // C4, C8 and CC lie within the SOFn range but are no frame headers (C4 holds Huffman tables),
    // so they are stepped over like other segments.
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) return marker;
    // The big-endian length counts its own two bytes but not the marker, hence the extra 2. A
    // segment at 2 with length bytes 00 10 is 16 long, so the next marker is at 2 + 2 + 16 = 20.
    i += 2 + (jpeg[i + 2] << 8 | jpeg[i + 3]);
  }
  return 0;
}

class JpegCoding : public clitest::CliTest, public ::testing::WithParamInterface<CodingCase> {
 protected:
  std::vector<uint8_t> Bytes(const std::string& name) const { return testsupport::ReadFileBytes(Path(name)); }

  // gdal_translate's JPEG of input at quality.
  size_t GdalTranslateSize(const std::string& input, const std::string& quality) const {
    CPLStringList argv;
    for (const std::string& word : std::vector<std::string>{"-of", "JPEG", "-co", "QUALITY=" + quality})
      argv.AddString(word.c_str());
    GDALTranslateOptions* options = GDALTranslateOptionsNew(argv.List(), nullptr);
    GDALDatasetH source = GDALOpen(input.c_str(), GA_ReadOnly);
    GDALDatasetH output = GDALTranslate(Path("gdal.jpg").c_str(), source, options, nullptr);
    GDALTranslateOptionsFree(options);
    GDALClose(source);
    // The output is closed before its size is taken, since GDAL may finish a file as late as its
    // closing.
    GDALClose(output);
    return Bytes("gdal.jpg").size();
  }
};

TEST_P(JpegCoding, RewritesLosslesslyAndKeepsTheSideFiles) {
  const CodingCase& c = GetParam();
  const std::string input = MakeTiff("in.tif", 301, 203, c.bands, GDT_Byte);
  const std::string quality = std::string("--quality ") + c.quality + " ";
  // Both runs write an out.jpg, each in its own directory, so that the side files have the same
  // names and can be compared pair by pair.
  std::filesystem::create_directory(Path("plain"));
  std::filesystem::create_directory(Path("coded"));
  ASSERT_EQ(Run("-q " + quality + "in.tif plain/out.jpg").status, 0);
  const clitest::ToolRun run = Run("-q " + quality + c.option + " in.tif coded/out.jpg");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");

  const std::vector<uint8_t> plain = Bytes("plain/out.jpg"), coded = Bytes("coded/out.jpg");
  EXPECT_EQ(FrameMarker(plain), 0xC0);
  EXPECT_EQ(FrameMarker(coded), c.frame);
  const testsupport::DecodedImage before = testsupport::DecodeJpeg(plain),
                                  after = testsupport::DecodeJpeg(coded);
  ASSERT_EQ(after.error, "");
  ASSERT_EQ(after.width, 301);
  EXPECT_TRUE(after.pixels == before.pixels) << "decoded pixels differ";
  EXPECT_LT(coded.size(), plain.size());
  const size_t gdal = GdalTranslateSize(input, c.quality);
  // The bound leaves one percent of slack: against 20000 bytes from GDAL, up to 20200 pass.
  EXPECT_LE(static_cast<double>(coded.size()), 1.01 * static_cast<double>(gdal))
      << "have " << coded.size() << " bytes, gdal_translate " << gdal;

  // The same side files, byte for byte: the statistics of the same pixels.
  auto plainFiles = Files(Path("plain")), codedFiles = Files(Path("coded"));
  ASSERT_EQ(plainFiles.size(), codedFiles.size());
  for (size_t i = 0; i < plainFiles.size(); ++i) {
    EXPECT_EQ(codedFiles[i].first, plainFiles[i].first);
    // The image itself is left out, as its bytes have to differ: the coded file was just required
    // to be smaller.
    if (codedFiles[i].first != "out.jpg") {
      EXPECT_TRUE(codedFiles[i].second == plainFiles[i].second) << codedFiles[i].first;
    }
  }
  // And they are the statistics of the rewritten file's own pixels, as GDAL reads them.
  GDALDataset* written = GDALDataset::Open(Path("coded/out.jpg").c_str(), GDAL_OF_RASTER);
  ASSERT_NE(written, nullptr);
  for (int band = 0; band < c.bands; ++band) {
    // The extremes start at the opposite ends of the byte range, so the first pixel replaces both
    // or equals them.
    double sum = 0, low = 255, high = 0;
    const size_t pixels = static_cast<size_t>(after.width) * after.height;
    for (size_t i = 0; i < pixels; ++i) {
      // Samples are interleaved by pixel: with three channels, band 1 of pixel 2 is at 2 * 3 + 1 =
      // 7.
      const double value = after.pixels[i * after.channels + band];
      sum += value;
      low = std::min(low, value);
      high = std::max(high, value);
    }
    GDALRasterBand* stored = written->GetRasterBand(band + 1);
    EXPECT_EQ(CPLAtof(stored->GetMetadataItem("STATISTICS_MINIMUM")), low) << band;
    EXPECT_EQ(CPLAtof(stored->GetMetadataItem("STATISTICS_MAXIMUM")), high) << band;
    // Whole-number extremes survive being stored as text and are compared exactly; the mean is a
    // fraction, so it gets a tolerance.
    EXPECT_NEAR(CPLAtof(stored->GetMetadataItem("STATISTICS_MEAN")), sum / static_cast<double>(pixels), 1e-6)
        << band;
  }
  GDALClose(written);
}

// The rows also vary the spelling of the key and of the value (YES, yes, TRUE, ON). The last one
// shows that OPTIMIZE=NO does not cancel PROGRESSIVE: the frame is still C2.
INSTANTIATE_TEST_SUITE_P(
    Cases, JpegCoding,
    ::testing::Values(CodingCase{"optimizedColour", 3, "87", "-co OPTIMIZE=YES", 0xC0},
                      CodingCase{"optimizedGreyAt75", 1, "75", "-co optimize=yes", 0xC0},
                      CodingCase{"optimizedColourAt95", 3, "95", "-co OPTIMIZE=TRUE", 0xC0},
                      CodingCase{"progressiveColour", 3, "87", "-co PROGRESSIVE=YES", 0xC2},
                      CodingCase{"progressiveGrey", 1, "87", "-co PROGRESSIVE=ON -co OPTIMIZE=NO", 0xC2}),
    ::testing::PrintToStringParamName());

class JpegCodingOptions : public clitest::CliTest {};

TEST_F(JpegCodingOptions, AreCheckedBeforeAnyWork) {
  MakeTiff("in.tif", 37, 23, 3, GDT_Byte);
  struct Case {
    const char* arguments;
    int status;
    const char* err;
  };
  // The last row must stay last among those that write out.jpg: its file is compared with a
  // default save after the loop. It also shows that the later of two OPTIMIZE settings wins.
  const Case cases[] = {
      {"-co OPTIMIZE=maybe in.tif out.jpg", 2,
       "rasterexport: -co OPTIMIZE=maybe: the value must be YES or NO (see --help)\n"},
      {"-of JPEG -co PROGRESSIVE=YES in.tif /dev/stdout", 2,
       "rasterexport: -co PROGRESSIVE=YES needs a file as OUTPUT, since the JPEG is rewritten once written: "
       "/dev/stdout is a stream (see --help)\n"},
      {"-co OPTIMIZE=YES in.tif out.png", 0,
       "WARNING: -co OPTIMIZE=YES applies to JPEG only; the PNG is written as usual\n"},
      {"-co OPTIMIZE=YES -co OPTIMIZE=NO in.tif out.jpg", 0, ""},
  };
  // /dev/shm holds files like any directory: the rewrite works there.
  const std::string shm = "/dev/shm/rasterexport-test-" + std::to_string(::getpid());
  // The name carries the process id because /dev/shm is shared by the whole machine, so test
  // processes running at once do not overwrite one another's files.
  const clitest::ToolRun inShm = Run("-q -co OPTIMIZE=YES in.tif " + shm + ".jpg");
  EXPECT_EQ(inShm.status, 0) << inShm.err;
  EXPECT_TRUE(testsupport::FileExists(shm + ".jpg"));
  // These files lie outside the test's own directory and are removed by hand. A suffix that was
  // not written makes remove fail, which is ignored.
  for (const char* suffix : {".jpg", ".jpg.aux.xml", ".jgw", ".prj"}) std::remove((shm + suffix).c_str());
  for (const Case& c : cases) {
    const clitest::ToolRun run = Run(std::string("-q ") + c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments;
    EXPECT_EQ(run.out, "") << c.arguments;
    EXPECT_EQ(run.err, c.err) << c.arguments;
  }
  ASSERT_EQ(Run("-q in.tif plain.jpg").status, 0);
  EXPECT_TRUE(testsupport::ReadFileBytes(Path("out.jpg")) == testsupport::ReadFileBytes(Path("plain.jpg")))
      << "OPTIMIZE=NO leaves the module's file";
}

}  // namespace
