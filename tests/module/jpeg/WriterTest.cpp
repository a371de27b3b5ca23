// The JPEG writer over real files.

#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/make_shared.hpp>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "host/ProgressReporting.h"
#include "minihost/testing/FileFaults.h"
#include "minihost/testing/LogCapture.h"
#include "tests/module/jpeg/JpegTestKit.h"
#include "tests/support/Decode.h"
#include "writers/IPPJpeg.h"

namespace {

using Bytes = std::vector<uint8_t>;

class CountingMeter : public ProgressReporting::ProgressMeter {
 public:
  void SetTaskName(std::wstring) override {}
  void SetProgressInterval(double, double) override {}
  void ReportProgress(double percent) override { reports.push_back(percent); }
  std::vector<double> reports;
};

class JpegWriter : public testing::Test {
 protected:
  void SetUp() override {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    // The test name and process id make the path unique, so tests running in parallel processes
    // don't share a file. A leftover is removed first because RefusalsBeforeTheFileIsOpened takes
    // an existing file as a sign that the writer opened it.
    path_ = testing::TempDir() + "ippjpeg_" + info->name() + "_" + std::to_string(::getpid()) + ".jpg";
    std::remove(path_.c_str());
  }
  void TearDown() override { std::remove(path_.c_str()); }

  std::wstring WidePath() const { return std::wstring(path_.begin(), path_.end()); }

  bool Write(boost::shared_ptr<tgrid::GriddedDataSource> source, int quality,
             boost::shared_ptr<ProgressReporting::ProgressMeter> meter = {}, const std::wstring& path = L"") {
    // An empty path stands for the fixture's own file. target is a named local because the writer
    // is handed a raw pointer into it, which has to stay valid until WriteImage has returned.
    const std::wstring target = path.empty() ? WidePath() : path;
    IPPJpeg writer(source, target.c_str(), quality, meter);
    return writer.WriteImage();
  }

  std::string path_;
};

TEST_F(JpegWriter, GreyAndColourFiles) {
  for (int bands : {1, 3}) {
    const jpegtest::Pixels pixels = jpegtest::PhotoLike(45, 29, bands);
    auto meter = boost::make_shared<CountingMeter>();
    ASSERT_TRUE(Write(jpegtest::SourceOf(pixels), 87, meter));
    const Bytes file = testsupport::ReadFileBytes(path_);
    // The writer passes the quality on unchanged: the same stream as the front end's at 87.
    EXPECT_EQ(file, jpegtest::Encode(pixels, 87));
    // 0xC0 is SOF0, the baseline frame header. Its payload starts with one byte of precision, two
    // of height and two of width, so byte 5 is the component count and byte 7 the first
    // component's sampling factors: 1 × 1 for grey, 2 × 2 for luma in colour.
    const std::vector<Bytes> sof = jpegtest::PayloadsOf(jpegtest::ParseHeader(file), 0xC0);
    ASSERT_EQ(sof.size(), 1u);
    EXPECT_EQ(sof[0][5], bands);
    EXPECT_EQ(sof[0][7], bands == 1 ? 0x11 : 0x22);
    const testsupport::DecodedImage decoded = testsupport::DecodeJpeg(file);
    ASSERT_EQ(decoded.error, "");
    EXPECT_EQ(decoded.width, 45);
    EXPECT_EQ(decoded.height, 29);
    EXPECT_EQ(decoded.channels, bands);
    EXPECT_EQ(meter->reports.back(), 100.0);

    // The second write replaces the first file; equal bytes show that the meter has no effect on
    // the output.
    ASSERT_TRUE(Write(jpegtest::SourceOf(pixels), 87));
    EXPECT_EQ(testsupport::ReadFileBytes(path_), file) << "without a meter";
  }
}

// The boundary's extent is truncated to whole pixels.
TEST_F(JpegWriter, TruncatesTheBoundaryExtent) {
  auto source = jpegtest::SourceOf(jpegtest::PhotoLike(20, 12, 3));
  // Rounding to nearest would give 20 × 12, the size the source was built with, so only truncation
  // yields 19 × 11.
  source->SetBoundaryExtent(19.9, 11.5);
  ASSERT_TRUE(Write(source, 87));
  const testsupport::DecodedImage decoded = testsupport::DecodeJpeg(testsupport::ReadFileBytes(path_));
  EXPECT_EQ(decoded.width, 19);
  EXPECT_EQ(decoded.height, 11);
}

TEST_F(JpegWriter, RefusalsBeforeTheFileIsOpened) {
  EXPECT_FALSE(Write(boost::shared_ptr<tgrid::GriddedDataSource>(), 87));
  EXPECT_FALSE(testsupport::FileExists(path_));
  EXPECT_FALSE(Write(jpegtest::SourceOf(jpegtest::PhotoLike(8, 8, 1)), 87, {}, L"/nonexistent-dir/x.jpg"));
}

// Sizes and band counts the engine cannot encode fail cleanly, however large.
TEST_F(JpegWriter, ImpossibleImagesFail) {
  struct Case {
    double width, height;
    int bands;
  };
  const double maxInt = std::numeric_limits<int32_t>::max();
  // 65536 is one more than the 16-bit size fields of a JPEG frame header can hold; 2 and 4 bands
  // are neither grey nor three-colour.
  const Case cases[] = {{maxInt, 16, 1}, {maxInt, 16, 3}, {16, maxInt, 3}, {65536, 1, 1},
                        {0, 10, 1},      {10, 10, 2},     {10, 10, 4}};
  for (const Case& c : cases) {
    auto source = boost::make_shared<minihost::MemoryDataSource>(10, 10, c.bands);
    // Only the declared extent changes: the source is built as 10 × 10, so no giant image is
    // needed. The refusal must come from extent and band count alone, before the first pixel read.
    source->SetBoundaryExtent(c.width, c.height);
    EXPECT_FALSE(Write(source, 87)) << c.width << " x " << c.height << ", " << c.bands << " bands";
    EXPECT_EQ(source->ReadPixelBlockCalls(), 0);
  }
}

// A device that takes no bytes: the encoder fails, the writer reports false.
TEST_F(JpegWriter, ShortWritesFail) {
  if (!testsupport::FileExists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  EXPECT_FALSE(Write(jpegtest::SourceOf(jpegtest::PhotoLike(300, 300, 3)), 95, {}, L"/dev/full"));
}

// A refused file write fails the writer, and the log says which file and why.
TEST_F(JpegWriter, AFailedWriteIsLoggedWithItsReason) {
  minihost::LogCapture log;
  minihost::InjectWriteFault(0, ENOSPC);
  // The result is kept and the fault cleared before the first check, since a failing ASSERT_EQ
  // leaves the test at once and would skip a later clean-up.
  const bool written = Write(jpegtest::SourceOf(jpegtest::PhotoLike(64, 64, 3)), 87);
  minihost::ClearFileFaults();
  EXPECT_FALSE(written);
  const std::wstring want = L"Could not write the JPEG file " + WidePath() +
                            L": the output file took fewer bytes than were written to it";
  ASSERT_EQ(log.Warnings().size(), 1u);
  EXPECT_EQ(log.Warnings()[0].first, L"raster.CreatableGridCoverageFormat.JFIF");
  EXPECT_EQ(log.Warnings()[0].second, want);
}

// The front end on a stream that stops taking bytes mid-scan: -1, and no
// write after the short one, so no EOI.
TEST(ShortStream, StopsAtTheFirstShortWrite) {
  for (int channels : {1, 3}) {
    const jpegtest::Pixels pixels = jpegtest::PhotoLike(200, 200, channels);
    const uint64_t full = jpegtest::Encode(pixels, 95).size();
    for (uint64_t capacity : {uint64_t{10}, uint64_t{700}, full / 2, full - 1}) {
      testsupport::MemoryStream stream;
      stream.SetCapacity(capacity);
      EXPECT_EQ(jpegtest::EncodeToStream(jpegtest::SourceOf(pixels), 95, stream), -1) << capacity;
      uint64_t total = 0;
      for (uint64_t size : stream.WriteSizes()) total += size;
      // WriteSizes holds the sizes asked for, not the bytes taken. With capacity 10 and writes of
      // 2 and 18 bytes the total is 20, and 2 without the last write, which is below 10. One more
      // write of 5 would leave 20 there and fail the last check.
      EXPECT_GT(total, capacity);
      EXPECT_EQ(stream.Bytes().size(), capacity);
      EXPECT_LT(total - stream.WriteSizes().back(), capacity) << "a write followed the short one";
    }
  }
}

// An exception from the data source passes through WriteImage unchanged.
TEST_F(JpegWriter, SourceExceptionsPassThrough) {
  for (int bands : {1, 3}) {
    auto source = jpegtest::SourceOf(jpegtest::PhotoLike(40, 64, bands));
    // Calls count from 0, so index 2 is the third read: two reads succeed before the throw, and a
    // count of 3 shows that none followed it.
    source->ThrowFromReadPixelBlockAt(2);
    try {
      Write(source, 87);
      FAIL() << "no exception";
    } catch (const minihost::InjectedFault& fault) {
      EXPECT_EQ(source->ReadPixelBlockCalls(), 3);
    }
  }
}

}  // namespace
