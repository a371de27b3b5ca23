// The statistics stored with a saved file are those GDAL computes from the
// file itself: a JPEG as it decodes, with no mask; a PNG over its alpha.

#include <gdal_priv.h>

#include <cmath>
#include <cstdio>

#include "formats/CreatableGridCoverageFormatJFIF.h"
#include "formats/CreatableGridCoverageFormatPNG.h"
#include "host/LayerStack.h"
#include "minihost/files/WriteTap.h"
#include "minihost/jpegfile/JpegDecodeStatistics.h"
#include "tests/support/Decode.h"
#include "tests/support/MaskedStatistics.h"
#include "tests/support/SaveFixture.h"

using TSTK = tamsor::raster::CreatableGridCoverageFormatTSTK;

namespace {

// The zero defaults are what Stored returns when the file cannot be opened. validPercent runs from
// 0 to 100.
struct Statistics {
  double minimum = 0, maximum = 0, mean = 0, stdDev = 0, validPercent = 0;
};

// A photo-like source: gradients, a hard edge and noise, different in each band.
boost::shared_ptr<minihost::MemoryDataSource> Photo(long width, long height, int bands) {
  auto source = boost::make_shared<minihost::MemoryDataSource>(width, height, bands);
  // A fixed seed makes the image the same on each run. The sequence runs on from band to band, so
  // the bands do not share their noise.
  uint32_t noise = 12345;
  for (int b = 0; b < bands; ++b)
    for (long y = 0; y < height; ++y)
      for (long x = 0; x < width; ++x) {
        // Unsigned arithmetic wraps modulo 2^32, as this generator needs. The noise is taken from
        // bit 16 upwards because the low bits of such a generator repeat after short periods.
        noise = noise * 1103515245u + 12345u;
        // The edge slants with the row: in an image 157 wide it lies after column 52 in row 0 and
        // after column 72 in row 82.
        const long edge = x > width / 3 + y / 4 ? 90 : 0;
        // The largest possible sum is 149 + 90 + 15 = 254, so the cap at 255 does not flatten any
        // pixel.
        source->SetPixel(b, x, y,
                         static_cast<uint8_t>(std::min(255L, (x * (2 + b) + y * (3 - b / 2)) % 150 + edge +
                                                                 static_cast<long>((noise >> 16) % 16))));
      }
  return source;
}

// Invalid pixels in a diagonal band covering about a third of the image.
std::vector<uint8_t> DiagonalMask(long width, long height) {
  std::vector<uint8_t> mask(static_cast<size_t>(width * height), 255);
  // The product y * width comes before the division, since y / height alone would be 0 in
  // integers. For 157 x 83 the half-width is 26, so row 0 loses columns 0 to 25, and a row in the
  // middle loses the 51 columns within 25 of the diagonal.
  for (long y = 0; y < height; ++y)
    for (long x = 0; x < width; ++x)
      if (std::labs(x - y * width / height) < width / 6) mask[static_cast<size_t>(y * width + x)] = 0;
  return mask;
}

// What the .aux.xml beside the file says.
Statistics Stored(const std::string& path, int band) {
  GDALDataset* dataset = static_cast<GDALDataset*>(GDALOpen(path.c_str(), GA_ReadOnly));
  EXPECT_NE(dataset, nullptr);
  Statistics s;
  if (dataset == nullptr) return s;
  GDALRasterBand* b = dataset->GetRasterBand(band);
  // A missing key fails the test here and yields NaN, which equals nothing, so the caller's
  // comparison fails as well instead of passing on a stray zero. The band belongs to the dataset,
  // so the items are fetched before GDALClose.
  auto item = [b](const char* key) {
    const char* value = b->GetMetadataItem(key);
    EXPECT_NE(value, nullptr) << key;
    return value != nullptr ? CPLAtof(value) : std::nan("");
  };
  s = {item("STATISTICS_MINIMUM"), item("STATISTICS_MAXIMUM"), item("STATISTICS_MEAN"),
       item("STATISTICS_STDDEV"), item("STATISTICS_VALID_PERCENT")};
  GDALClose(dataset);
  return s;
}

// GDAL's own reading of the file, the .aux.xml ignored: its statistics over
// the pixels its mask band calls valid (not 0).
Statistics Computed(const std::string& path, int band) {
  // The oracle has two ways: with no invalid pixel GDAL computes the statistics itself, otherwise
  // OverMask computes them from the decoded pixels and their mask.
  std::vector<uint8_t> pixels, mask;
  bool allValid = false;
  EXPECT_TRUE(testsupport::ReadBandWithMask(path, band, pixels, mask, &allValid)) << path;
  Statistics s;
  if (allValid) {
    // With no mask GDAL's statistics are the oracle as they stand.
    CPLSetThreadLocalConfigOption("GDAL_PAM_ENABLED", "NO");
    // PAM is the part of GDAL that reads .aux.xml files. It is off for this thread just while the
    // file opens, so the stored values under test cannot feed the oracle. Passing null afterwards
    // removes the setting, which Stored relies on when it opens the file for the next band.
    GDALDataset* dataset = GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY);
    CPLSetThreadLocalConfigOption("GDAL_PAM_ENABLED", nullptr);
    // FALSE asks for exact statistics over all pixels; an approximation from a sample would not
    // match the stored values.
    EXPECT_EQ(dataset->GetRasterBand(band)->ComputeStatistics(FALSE, &s.minimum, &s.maximum, &s.mean,
                                                              &s.stdDev, nullptr, nullptr),
              CE_None);
    s.validPercent = 100;
    GDALClose(dataset);
    return s;
  }
  const testsupport::PlainStatistics plain = testsupport::OverMask(pixels, mask);
  return {plain.minimum, plain.maximum, plain.mean, plain.stdDev, plain.validPercent};
}

struct Case {
  // Becomes part of the test's name through PrintTo and PrintToStringParamName, so it must be
  // unique in the suite and made of letters, digits or underscores.
  const char* name;
  bool jpeg;
  int bands;
  bool masked;
  bool tapped;  // the JPEG decoded beside its writer
};

// The case's name, in test names and failure messages.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class FileStatistics : public SaveFixture, public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    SaveFixture::SetUp();
    GDALAllRegister();  // the oracle reads the written files with GDAL
    if (GetParam().tapped) minihost::DecodeJpegsAsTheyAreWritten();
  }
  void TearDown() override {
    // Cleared after tapped and untapped cases alike, because a consumer left set would carry over
    // into the next case.
    minihost::SetTapConsumer(nullptr);
    SaveFixture::TearDown();
  }
};

TEST_P(FileStatistics, AreGdalsComputationOnTheWrittenFile) {
  const Case& c = GetParam();
  // Neither 157 nor 83 is a multiple of 8, so the JPEG cases also cover blocks that are partly
  // outside the image. The pointer keeps its concrete type because SetMask is called through it
  // before the save.
  auto memory = Photo(157, 83, c.bands);
  if (c.masked) memory->SetMask(DiagonalMask(157, 83));
  boost::shared_ptr<tgrid::GriddedDataSource> source = memory;
  const std::string name = std::string("out.") + (c.jpeg ? "jpg" : "png");
  std::unique_ptr<tamsor::raster::CreatableGridCoverageFormat> format;
  if (c.jpeg) {
    format.reset(new CreatableGridCoverageFormatJFIF);
  } else {
    format.reset(new CreatableGridCoverageFormatPNG);
  }
  ASSERT_TRUE(format->SaveAs(source, urilib::URI(WidePath(name)), {}));
  for (int band = 1; band <= c.bands; ++band) {
    const Statistics stored = Stored(Path(name), band), computed = Computed(Path(name), band);
    // Minimum and maximum are sample values and must match exactly. Mean, deviation and percentage
    // are computed in floating point, where a different order of summing may change the last
    // digits.
    EXPECT_EQ(stored.minimum, computed.minimum) << band;
    EXPECT_EQ(stored.maximum, computed.maximum) << band;
    EXPECT_NEAR(stored.mean, computed.mean, 1e-9) << band;
    EXPECT_NEAR(stored.stdDev, computed.stdDev, 1e-9) << band;
    EXPECT_NEAR(stored.validPercent, computed.validPercent, 1e-9) << band;
    // A JPEG's own mask is its mask file, written only for a masked source.
    if (c.jpeg && !c.masked) {
      EXPECT_EQ(stored.validPercent, 100.0);
    }
  }
}

// The two tapped cases repeat JpegGrey and JpegOfMaskedSource with the decoder beside the writer,
// and must meet the same oracle.
INSTANTIATE_TEST_SUITE_P(Saves, FileStatistics,
                         ::testing::Values(Case{"JpegGrey", true, 1, false, false},
                                           Case{"JpegColour", true, 3, false, false},
                                           Case{"JpegOfMaskedSource", true, 3, true, false},
                                           Case{"JpegGreyDecodedBesideTheWriter", true, 1, false, true},
                                           Case{"JpegColourDecodedBesideTheWriter", true, 3, true, true},
                                           Case{"PngGrey", false, 1, false, false},
                                           Case{"PngColour", false, 3, false, false},
                                           Case{"PngOfMaskedSource", false, 3, true, false}),
                         ::testing::PrintToStringParamName());

// Runs the statistics transfer alone over the file at path.
void TransferStatistics(const boost::shared_ptr<tgrid::GriddedDataSource>& source, const std::wstring& path) {
  TerrErrorReportP report = nullptr;
  TstrStringListP names = tstk_LayerGetNames(path.c_str(), tint_GetInit(&report), &report);
  TstkLayerStackH stack = tstk_LayerStackOpen(names, tint_GetInit(&report), &report, 0);
  ASSERT_EQ(report, nullptr);
  // On an exception the stack is released with tstk_LayerStackStructureDelete instead of being
  // closed, the names are freed, and the exception goes on to the caller, which examines its
  // message.
  try {
    TSTK::TransferStatisticsAndPyramids(source, stack, {});
  } catch (...) {
    tstk_LayerStackStructureDelete(stack, &report);
    tstr_StringListDelete(names, &report);
    throw;
  }
  tstk_LayerStackClose(stack, &report);
  tstr_StringListDelete(names, &report);
  ASSERT_EQ(report, nullptr);
}

// Kept apart from FileStatistics, whose SetUp calls GetParam and so works only for parameterised
// tests.
class FileStatisticsFailure : public SaveFixture {};

TEST_F(FileStatisticsFailure, AJpegThatDoesNotDecodeStoresNoStatistic) {
  auto memory = Photo(64, 48, 3);
  boost::shared_ptr<tgrid::GriddedDataSource> source = memory;
  CreatableGridCoverageFormatJFIF format;
  ASSERT_TRUE(format.SaveAs(source, urilib::URI(WidePath("whole.jpg")), {}));
  std::vector<uint8_t> bytes = testsupport::ReadFileBytes(Path("whole.jpg"));
  // The first half keeps the start of the JPEG, so the layer stack can still be opened, which
  // TransferStatistics asserts, and the failure comes from the statistics.
  bytes.resize(bytes.size() / 2);
  FILE* file = std::fopen(Path("cut.jpg").c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  try {
    TransferStatistics(source, WidePath("cut.jpg"));
    ADD_FAILURE() << "no exception";
  } catch (const TerrError& e) {
    EXPECT_NE(e.Message().find(L"Cannot compute the statistics of " + WidePath("cut.jpg")),
              std::wstring::npos)
        << minihost::ToUtf8(e.Message());
  }
  // cut.jpg was written as plain bytes, not by a save, so an .aux.xml beside it could come only
  // from the transfer that failed.
  EXPECT_FALSE(testsupport::FileExists(Path("cut.jpg.aux.xml")));
}

}  // namespace
