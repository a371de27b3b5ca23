// The PNG writer on real files: what it writes, what it refuses, and that its
// failures come back as false.

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <cerrno>

#include "minihost/base/ProgressMeters.h"
#include "minihost/testing/FileFaults.h"
#include "minihost/testing/LogCapture.h"
#include "tests/module/png/PngTestSupport.h"
#include "tests/support/Decode.h"
#include "tests/support/TempDir.h"
#include "writers/IPPPng.h"

namespace {

// Gives each test its own temporary directory and output name, so a file left by one test cannot
// satisfy or spoil the existence checks of another.
class IPPPngFile : public ::testing::Test {
 protected:
  // Injected faults live outside the fixture object. Clearing them here keeps a test that ends
  // early from breaking the file writes of the next one.
  void TearDown() override { minihost::ClearFileFaults(); }

  bool Write(boost::shared_ptr<tgrid::GriddedDataSource> source,
             boost::shared_ptr<ProgressReporting::ProgressMeter> meter = nullptr) {
    // The writer is a local, so it is already destroyed when the caller looks at the file. The
    // path pointer stays valid throughout, as widePath_ belongs to the fixture.
    IPPPng writer(source, widePath_.c_str(), meter);
    return writer.WriteImage();
  }

  // Decodes the file and compares it with the raster it came from. The ASSERT leaves just this
  // helper, not the test that called it, so code after the call still runs.
  void ExpectFileHolds(const minihost::MemoryDataSource& source, int channels) {
    const testsupport::DecodedImage decoded = testsupport::DecodePng(testsupport::ReadFileBytes(path_));
    ASSERT_EQ(decoded.error, "");
    EXPECT_EQ(decoded.width, source.Width());
    EXPECT_EQ(decoded.height, source.Height());
    EXPECT_EQ(decoded.channels, channels);
    EXPECT_TRUE(decoded.pixels == pngtest::ExpectedPixels(source)) << "pixels differ from bands + mask";
  }

  testsupport::TempDir dir_;
  // Initialised from dir_, so it must stay declared after it. path_ and widePath_ name the same
  // file: the wide form goes to the writer, the narrow one to the readers.
  const std::string path_ = dir_.File("out.png");
  const std::wstring widePath_ = dir_.WFile("out.png");
};

TEST_F(IPPPngFile, FractionalExtentsAreTruncated) {
  auto source = pngtest::MakeSource(100, 50, 1, true, 16, 0);
  // Rounding would turn 100.9 into 101 columns, one more than the raster has. Truncation gives 100
  // by 50.
  source->SetBoundaryExtent(100.9, 50.2);
  auto meter = boost::make_shared<minihost::RecordingMeter>();
  ASSERT_TRUE(Write(source, meter));
  ExpectFileHolds(*source, 2);
  EXPECT_TRUE(meter->Events().empty()) << "the writer reports no progress";
}

TEST_F(IPPPngFile, ThreeBandsBecomeRgbWithAlpha) {
  auto source = pngtest::MakeSource(57, 33, 3, true, 10, 5);
  ASSERT_TRUE(Write(source));
  ExpectFileHolds(*source, 4);
}

// The cases share one path, which works because none of them may create the file. A single
// successful write would also fail the existence check of the cases after it.
TEST_F(IPPPngFile, OnlyOneOrThreeBandsAreWrittenAndOthersCreateNoFile) {
  struct Case {
    int bands;
    std::vector<std::wstring> names;
  };
  // The first case has one band in its raster but no band names, and must still be refused. A
  // check on the raster's band count alone would let it through.
  const Case cases[] = {
      {1, {}}, {2, {L"a", L"b"}}, {4, {L"a", L"b", L"c", L"d"}}, {5, {L"a", L"b", L"c", L"d", L"e"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.names.size()) + " band names");
    auto source = pngtest::MakeSource(6, 4, c.bands, false, 64, 0);
    source->SetBandNames(c.names);
    EXPECT_FALSE(Write(source));
    EXPECT_FALSE(testsupport::FileExists(path_));
  }
}

TEST_F(IPPPngFile, EmptySourceIsRefusedBeforeTheFileIsOpened) {
  EXPECT_FALSE(Write(boost::shared_ptr<tgrid::GriddedDataSource>()));
  EXPECT_FALSE(testsupport::FileExists(path_));
}

TEST_F(IPPPngFile, UnopenablePathFails) {
  // The directory is not created, so the failure comes from opening the file and not from a later
  // write.
  const std::wstring missing = dir_.WFile("no-such-dir/out.png");
  boost::shared_ptr<tgrid::GriddedDataSource> source = pngtest::MakeSource(6, 4, 1, false, 64, 0);
  IPPPng writer(source, missing.c_str(), nullptr);
  EXPECT_FALSE(writer.WriteImage());
}

TEST_F(IPPPngFile, SourceExceptionWhileRowsArePulledFailsAndIsLogged) {
  auto source = pngtest::MakeSource(40, 30, 3, false, 8, 0);
  source->ThrowFromReadPixelBlockAt(1);
  minihost::LogCapture log;
  // Starts as true so that a throw, which skips the assignment, cannot pass for the expected
  // false. EXPECT_NO_THROW reports the throw itself.
  bool written = true;
  EXPECT_NO_THROW(written = Write(source));
  EXPECT_FALSE(written);
  // The exception's message, which the encoder caught, reaches the log.
  ASSERT_EQ(log.Warnings().size(), 1u);
  EXPECT_EQ(log.Warnings()[0].second,
            L"Could not write the PNG file " + widePath_ + L": injected fault in ReadPixelBlock call 1");
}

TEST_F(IPPPngFile, RefusedFileWriteAtFirstMiddleAndLastFails) {
  // The counter runs on across tests, so the writes of one image are the difference of two
  // readings.
  const int before = minihost::WritesSoFar();
  ASSERT_TRUE(Write(pngtest::MakeNoiseSource(200, 100, 3)));
  const int writes = minihost::WritesSoFar() - before;
  // Enough writes are needed for the middle one to lie well away from both ends. With 40 writes,
  // the loop below fails numbers 0, 20 and 39.
  ASSERT_GT(writes, 12);
  for (int call : {0, writes / 2, writes - 1}) {
    SCOPED_TRACE("failing write " + std::to_string(call) + " of " + std::to_string(writes));
    minihost::InjectWriteFault(call, ENOSPC);
    bool written = true;
    // The noise source repeats the same bytes for the same arguments, so this image takes as many
    // writes as the counted one and the last index really hits the last write.
    EXPECT_NO_THROW(written = Write(pngtest::MakeNoiseSource(200, 100, 3)));
    EXPECT_FALSE(written);
    minihost::ClearFileFaults();
  }
}

TEST(IPPPngCopy, CopiesShareSourceAndPath) {
  boost::shared_ptr<tgrid::GriddedDataSource> source = pngtest::MakeSource(4, 3, 1, false, 64, 0);
  testsupport::TempDir dir;
  const std::wstring wide = dir.WFile("copy.png");
  IPPPng original(source, wide.c_str(), nullptr);
  IPPPng copy(original);
  // One reference each for the local pointer, the original and the copy. A copy that cloned the
  // raster would leave the count at 2.
  EXPECT_EQ(source.use_count(), 3);
  ASSERT_TRUE(copy.WriteImage());
  EXPECT_EQ(testsupport::DecodePng(testsupport::ReadFileBytes(dir.File("copy.png"))).width, 4);
}

}  // namespace
