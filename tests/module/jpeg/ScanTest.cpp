// The scan: what libjpeg-turbo decodes from it, how it compares with
// libjpeg-turbo's own encoder, edge padding, the strips read and progress.

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/make_shared.hpp>
#include <cmath>
#include <string>
#include <vector>

#include "host/ProgressReporting.h"
#include "tests/module/jpeg/JpegTestKit.h"
#include "tests/support/Decode.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ScanData(const Bytes& file) {
  return Bytes(file.begin() + jpegtest::ParseHeader(file).scanStart, file.end());
}

struct QualityCase {
  int channels;
  int quality;
};

// grey_q87: in test names and failure messages.
void PrintTo(const QualityCase& c, std::ostream* out) {
  *out << (c.channels == 1 ? "grey" : "colour") << "_q" << c.quality;
}

class AgainstLibjpegTurbo : public testing::TestWithParam<QualityCase> {};

// Same quality and subsampling as libjpeg-turbo's accurate encoder: no more
// than 0.1 dB below its fidelity, and the same size within 3 %.
TEST_P(AgainstLibjpegTurbo, SameFidelityAndSize) {
  const QualityCase c = GetParam();
  const jpegtest::Pixels pixels = jpegtest::PhotoLike(331, 203, c.channels);
  const Bytes ours = jpegtest::Encode(pixels, c.quality);
  const Bytes theirs = jpegtest::TurboEncode(pixels, c.quality);
  const testsupport::DecodedImage a = testsupport::DecodeJpeg(ours);
  const testsupport::DecodedImage b = testsupport::DecodeJpeg(theirs);
  ASSERT_EQ(a.error, "");
  ASSERT_EQ(b.error, "");
  ASSERT_EQ(a.width, 331);
  ASSERT_EQ(a.height, 203);
  ASSERT_EQ(a.channels, c.channels);
  const double psnrOurs = testsupport::Psnr(pixels.data, a.pixels);
  const double psnrTheirs = testsupport::Psnr(pixels.data, b.pixels);
  // At quality 100 the exact DCT beats libjpeg-turbo's integer one; only doing worse is a fault.
  EXPECT_GE(psnrOurs, psnrTheirs - 0.1)
      << "have " << psnrOurs << " dB, libjpeg-turbo " << psnrTheirs << " dB";
  const double theirBytes = static_cast<double>(theirs.size());
  EXPECT_NEAR(static_cast<double>(ours.size()), theirBytes, 0.03 * theirBytes)
      << "have " << ours.size() << " bytes, libjpeg-turbo " << theirs.size();
}

INSTANTIATE_TEST_SUITE_P(Qualities, AgainstLibjpegTurbo,
                         testing::Values(QualityCase{1, 50}, QualityCase{1, 87}, QualityCase{1, 100},
                                         QualityCase{3, 20}, QualityCase{3, 87}, QualityCase{3, 95}),
                         testing::PrintToStringParamName());

struct SizeCase {
  int channels;
  int width;
  int height;
};

// grey_23x17: in test names and failure messages.
void PrintTo(const SizeCase& c, std::ostream* out) {
  *out << (c.channels == 1 ? "grey" : "colour") << "_" << c.width << "x" << c.height;
}

class EdgeSizes : public testing::TestWithParam<SizeCase> {};

// Sizes around the MCU grid decode to the geometry written, close to the source.
TEST_P(EdgeSizes, DecodeToTheSourceGeometry) {
  const SizeCase c = GetParam();
  const jpegtest::Pixels pixels = jpegtest::PhotoLike(c.width, c.height, c.channels);
  const testsupport::DecodedImage decoded = testsupport::DecodeJpeg(jpegtest::Encode(pixels, 100));
  ASSERT_EQ(decoded.error, "");
  EXPECT_EQ(decoded.width, c.width);
  EXPECT_EQ(decoded.height, c.height);
  ASSERT_EQ(decoded.channels, c.channels);
  EXPECT_GT(testsupport::Psnr(pixels.data, decoded.pixels), c.channels == 1 ? 45.0 : 28.0);
}

std::vector<SizeCase> EdgeSizeCases() {
  std::vector<SizeCase> cases;
  const int sizes[] = {1, 7, 8, 9, 15, 16, 17, 31, 32, 33};
  for (int channels : {1, 3}) {
    for (int w : sizes) cases.push_back({channels, w, 17});
    for (int h : sizes) cases.push_back({channels, 23, h});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Grid, EdgeSizes, testing::ValuesIn(EdgeSizeCases()),
                         testing::PrintToStringParamName());

// Fills the rows of a block below the image with noise: the encoder must never use them.
class ScribblingSource : public minihost::MemoryDataSource {
 public:
  using MemoryDataSource::MemoryDataSource;
  void ReadPixelBlock(int level, const tamsor::raster::GridBoundary& area,
                      tpxm::IPixelBlock& block) override {
    MemoryDataSource::ReadPixelBlock(level, area, block);
    uint32_t noise = 99;
    for (unsigned char* band : block.GetBandBuffers()) {
      for (long row = std::max(area.FirstRow(), Height()); row <= area.LastRow(); ++row) {
        for (long x = 0; x < block.GetColumnCount(); ++x) {
          noise = noise * 1664525u + 1013904223u;
          band[(row - area.FirstRow()) * block.GetColumnCount() + x] = static_cast<uint8_t>(noise >> 24);
        }
      }
    }
  }
};

// Padding repeats the last column and the last row: a w × h image codes to
// the same scan as the image padded to the MCU grid with those repeats.
TEST(EdgePadding, RepeatsTheLastColumnAndRow) {
  const SizeCase cases[] = {{1, 1, 1},   {1, 1, 20},  {1, 9, 17}, {3, 1, 1},
                            {3, 17, 33}, {3, 31, 49}, {3, 40, 1}};
  for (const SizeCase& c : cases) {
    const int mcu = c.channels == 1 ? 8 : 16;
    const int paddedW = (c.width + mcu - 1) / mcu * mcu;
    const int paddedH = (c.height + mcu - 1) / mcu * mcu;
    const jpegtest::Pixels image = jpegtest::PhotoLike(c.width, c.height, c.channels);
    jpegtest::Pixels padded = jpegtest::PhotoLike(paddedW, paddedH, c.channels);
    for (int y = 0; y < paddedH; ++y) {
      for (int x = 0; x < paddedW; ++x) {
        for (int b = 0; b < c.channels; ++b) {
          padded.at(x, y, b) = image.data[(static_cast<size_t>(std::min(y, c.height - 1)) * c.width +
                                           std::min(x, c.width - 1)) *
                                              c.channels +
                                          b];
        }
      }
    }
    auto source = boost::make_shared<ScribblingSource>(c.width, c.height, c.channels);
    jpegtest::Fill(*source, image);
    testsupport::MemoryStream stream;
    ASSERT_EQ(jpegtest::EncodeToStream(source, 87, stream), 0);
    EXPECT_EQ(ScanData(stream.Bytes()), ScanData(jpegtest::Encode(padded, 87)))
        << c.channels << " channels, " << c.width << " x " << c.height;
  }
}

// Flat strips of different levels: any DC predictor reset between MCU rows
// would shift every strip after the first.
TEST(DcPrediction, RunsAcrossMcuRows) {
  for (int channels : {1, 3}) {
    jpegtest::Pixels pixels = jpegtest::PhotoLike(40, 80, channels);
    for (int y = 0; y < 80; ++y) {
      for (int x = 0; x < 40; ++x) {
        for (int c = 0; c < channels; ++c) pixels.at(x, y, c) = static_cast<uint8_t>(30 + 2 * y + 10 * c);
      }
    }
    const testsupport::DecodedImage decoded = testsupport::DecodeJpeg(jpegtest::Encode(pixels, 100));
    ASSERT_EQ(decoded.error, "");
    EXPECT_GT(testsupport::Psnr(pixels.data, decoded.pixels), 40.0) << channels << " channels";
  }
}

// Records each report and how many strips the source had been asked for then.
class StripMeter : public ProgressReporting::ProgressMeter {
 public:
  explicit StripMeter(const minihost::MemoryDataSource& source) : source_(source) {}
  void SetTaskName(std::wstring) override {}
  void SetProgressInterval(double, double) override {}
  void ReportProgress(double percent) override {
    reports.push_back(percent);
    readsBefore.push_back(source_.ReadPixelBlockCalls());
  }
  std::vector<double> reports;
  std::vector<int> readsBefore;

 private:
  const minihost::MemoryDataSource& source_;
};

TEST(Progress, WholePercentsOnceEachBeforeTheStripIsRead) {
  struct Case {
    int channels, width, height, mcuRows;
    std::vector<double> reports;
  };
  std::vector<double> oneToHundred;
  for (int p = 1; p <= 100; ++p) oneToHundred.push_back(p);
  const Case cases[] = {{1, 5, 8, 1, {100}},
                        {3, 20, 16, 1, {100}},
                        {1, 9, 24, 3, {33, 66, 100}},
                        {3, 9, 40, 3, {33, 66, 100}},
                        {1, 8, 2400, 300, oneToHundred}};
  for (const Case& c : cases) {
    auto source = jpegtest::SourceOf(jpegtest::PhotoLike(c.width, c.height, c.channels));
    auto meter = boost::make_shared<StripMeter>(*source);
    testsupport::MemoryStream stream;
    ASSERT_EQ(jpegtest::EncodeToStream(source, 87, stream, meter), 0);
    EXPECT_EQ(meter->reports, c.reports) << c.width << " x " << c.height;
    for (size_t k = 0; k < meter->reports.size(); ++k) {
      // The report p belongs to the first strip i with 100 (i + 1) / mcuRows == p.
      const int strip = static_cast<int>(std::ceil(meter->reports[k] * c.mcuRows / 100.0)) - 1;
      EXPECT_EQ(meter->readsBefore[k], strip) << "report " << meter->reports[k];
    }
  }
}

TEST(Progress, WithoutAMeterTheStreamIsTheSame) {
  for (int channels : {1, 3}) {
    auto source = jpegtest::SourceOf(jpegtest::PhotoLike(50, 70, channels));
    testsupport::MemoryStream with, without;
    ASSERT_EQ(jpegtest::EncodeToStream(source, 87, with, boost::make_shared<StripMeter>(*source)), 0);
    ASSERT_EQ(jpegtest::EncodeToStream(source, 87, without), 0);
    EXPECT_EQ(with.Bytes(), without.Bytes());
  }
}

// A 100-row colour image is read in 7 strips of 16 rows, the last 96 to 111,
// each over the whole width; the boundary carries the source's grid CRS, or
// none when the source's CRS is of another kind, and the scan goes on.
TEST(Strips, BoundariesAndTheirCrs) {
  for (bool gridCrs : {true, false}) {
    const jpegtest::Pixels pixels = jpegtest::PhotoLike(37, 100, 3);
    auto source = jpegtest::SourceOf(pixels);
    minihost::Georeferencing georeferencing;
    georeferencing.gridCrs = gridCrs;
    source->SetGeoreferencing(georeferencing);
    testsupport::MemoryStream stream;
    ASSERT_EQ(jpegtest::EncodeToStream(source, 87, stream), 0);
    const auto& areas = source->ReadAreas();
    ASSERT_EQ(areas.size(), 7u);
    for (size_t i = 0; i < areas.size(); ++i) {
      EXPECT_EQ(areas[i].FirstColumn(), 0);
      EXPECT_EQ(areas[i].LastColumn(), 36);
      EXPECT_EQ(areas[i].FirstRow(), static_cast<long>(16 * i));
      EXPECT_EQ(areas[i].LastRow(), static_cast<long>(16 * i + 15));
      EXPECT_EQ(static_cast<bool>(areas[i].CRS()), gridCrs);
    }
    EXPECT_EQ(source->CreatePixelBlockCalls(), 1);
    EXPECT_EQ(ScanData(stream.Bytes()), ScanData(jpegtest::Encode(pixels, 87)));
  }
}

}  // namespace
