// The statistics stored with a file count the pixels its mask calls valid by
// GDAL's rule (mask value not 0), the same for PNG and JPEG and for every
// source of validity: alpha of any opacity, mask bands, nodata. They equal a
// computation over the file's own pixels, read back by GDAL, where its mask
// (a PNG's alpha, a JPEG's .msk) is not 0.

#include <gdal_priv.h>
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "tests/cli/CliFixture.h"
#include "tests/support/MaskedStatistics.h"

namespace {

// Builds a small GeoTIFF for each kind of validity, runs the command-line tool on it and checks
// the STATISTICS_* items GDAL reads from the output. Value and Opacity generate the pixels and
// their validity, and MakeSource stores them as an alpha band, a nodata value or a mask band
// according to the Source. The expected figures come from reading the written file back, not from
// the pattern, so JPEG loss does not disturb the comparison. MakeSource must close its dataset
// before the tool runs.
struct Source {
  const char* name;
  int colourBands;
  enum Kind { PartialAlpha, AlphaBelowOpaque, Nodata, MaskBand } kind;
};

// Test names show the source by its name.
void PrintTo(const Source& source, std::ostream* out) { *out << source.name; }

// The sum wraps modulo 256: band 3 at x=36, y=28 gives 400, stored as 144. A wrapped value can
// also be 9, the nodata value, as in band 1 at x=27, y=26 (265).
uint8_t Value(int band, int x, int y) { return static_cast<uint8_t>(30 + band * 50 + x * 3 + y * 4); }

// Validity of the test pattern: a third invalid, the rest of varied opacity.
uint8_t Opacity(Source::Kind kind, int x, int y) {
  // One pixel in every three along a row gets 0; the branches below start from 1 or return 255, so
  // 0 comes only from here.
  if ((x + 2 * y) % 3 == 0) return 0;
  // Ranges over 1 to 200, so no pixel is fully opaque and a test for 255 would find nothing valid.
  if (kind == Source::AlphaBelowOpaque) return static_cast<uint8_t>(1 + (x * 7 + y) % 200);
  // Mixes 255 with 1 to 254: x=2, y=3 is valid since 8 % 3 is 2, and gets 1 + 6 = 7.
  if (kind == Source::PartialAlpha) return static_cast<uint8_t>((x + y) % 4 == 0 ? 255 : 1 + (x * y) % 254);
  return 255;
}

class StatisticsValidity : public clitest::CliTest,
                           public ::testing::WithParamInterface<std::tuple<Source, const char*>> {
 protected:
  std::string MakeSource(const Source& c) {
    const int width = 37, height = 29;
    const bool alpha = c.kind == Source::PartialAlpha || c.kind == Source::AlphaBelowOpaque;
    const int bands = c.colourBands + (alpha ? 1 : 0);
    // GDAL reads options up to the first null, so without alpha the list ends after PHOTOMETRIC.
    const char* const options[] = {alpha ? (c.colourBands == 3 ? "PHOTOMETRIC=RGB" : "PHOTOMETRIC=MINISBLACK")
                                         : "PHOTOMETRIC=MINISBLACK",
                                   alpha ? "ALPHA=YES" : nullptr, nullptr};
    const std::string path = Path("in.tif");
    GDALDataset* dataset = GetGDALDriverManager()->GetDriverByName("GTiff")->Create(
        path.c_str(), width, height, bands, GDT_Byte, const_cast<char**>(options));
    std::vector<uint8_t> plane(static_cast<size_t>(width) * height), mask(plane.size());
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) mask[static_cast<size_t>(y * width + x)] = Opacity(c.kind, x, y);
    for (int band = 1; band <= c.colourBands; ++band) {
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          const size_t i = static_cast<size_t>(y * width + x);
          // Only the nodata source marks invalid pixels in the colour bands themselves, at the
          // same places in each band. The others keep ordinary values there, so statistics that
          // ignored the mask would take them in.
          plane[i] = c.kind == Source::Nodata && mask[i] == 0 ? uint8_t{9} : Value(band, x, y);
        }
      GDALRasterBand* target = dataset->GetRasterBand(band);
      EXPECT_EQ(target->RasterIO(GF_Write, 0, 0, width, height, plane.data(), width, height, GDT_Byte, 0, 0,
                                 nullptr),
                CE_None);
      if (c.kind == Source::Nodata) target->SetNoDataValue(9);
    }
    GDALRasterBand* maskTarget = nullptr;
    if (alpha) maskTarget = dataset->GetRasterBand(bands);
    if (c.kind == Source::MaskBand) {
      EXPECT_EQ(dataset->CreateMaskBand(GMF_PER_DATASET), CE_None);
      // The mask band has to be fetched after CreateMaskBand, since before it band 1 has no
      // writable mask of its own.
      maskTarget = dataset->GetRasterBand(1)->GetMaskBand();
    }
    if (maskTarget != nullptr) {
      EXPECT_EQ(maskTarget->RasterIO(GF_Write, 0, 0, width, height, mask.data(), width, height, GDT_Byte, 0,
                                     0, nullptr),
                CE_None);
    }
    // Closing flushes pixels and mask to disk, where the tool reads them.
    GDALClose(dataset);
    return path;
  }
};

TEST_P(StatisticsValidity, AreThoseOfTheFilesPixelsWhereItsMaskIsNotZero) {
  const Source& c = std::get<0>(GetParam());
  const std::string output = Path(std::string("out.") + std::get<1>(GetParam()));
  const clitest::ToolRun run = Run("-q " + MakeSource(c) + " " + output);
  ASSERT_EQ(run.status, 0) << run.err;
  GDALDataset* stored = GDALDataset::Open(output.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY);
  ASSERT_NE(stored, nullptr);
  for (int band = 1; band <= c.colourBands; ++band) {
    std::vector<uint8_t> pixels, mask;
    ASSERT_TRUE(testsupport::ReadBandWithMask(output, band, pixels, mask)) << output;
    const testsupport::PlainStatistics want = testsupport::OverMask(pixels, mask);
    // Without a valid pixel there would be no minimum, maximum or mean to compare.
    ASSERT_GT(want.count, 0.0);
    GDALRasterBand* b = stored->GetRasterBand(band);
    // A missing item is reported by its key and becomes NaN, which also fails the comparison below
    // instead of passing a null to CPLAtof.
    auto item = [b, band](const char* key) {
      const char* value = b->GetMetadataItem(key);
      EXPECT_NE(value, nullptr) << key << " of band " << band;
      return value != nullptr ? CPLAtof(value) : std::nan("");
    };
    EXPECT_NEAR(item("STATISTICS_VALID_PERCENT"), want.validPercent, 1e-9) << band;
    EXPECT_EQ(item("STATISTICS_MINIMUM"), want.minimum) << band;
    EXPECT_EQ(item("STATISTICS_MAXIMUM"), want.maximum) << band;
    EXPECT_NEAR(item("STATISTICS_MEAN"), want.mean, 1e-9) << band;
    EXPECT_NEAR(item("STATISTICS_STDDEV"), want.stdDev, 1e-9) << band;
  }
  GDALClose(stored);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, StatisticsValidity,
    ::testing::Combine(::testing::Values(Source{"RgbPartialAlpha", 3, Source::PartialAlpha},
                                         Source{"GreyAlphaNeverOpaque", 1, Source::AlphaBelowOpaque},
                                         Source{"RgbNodata", 3, Source::Nodata},
                                         Source{"GreyMaskBand", 1, Source::MaskBand}),
                       ::testing::Values("png", "jpg")),
    [](const ::testing::TestParamInfo<std::tuple<Source, const char*>>& test) {
      // Builds names such as RgbNodataToPng; GoogleTest needs them unique and free of punctuation.
      return std::string(std::get<0>(test.param).name) + "To" +
             (std::get<1>(test.param)[0] == 'p' ? "Png" : "Jpeg");
    });

}  // namespace
