// What GDAL reads back from rasterexport's files is what the source held:
// masks, per-band nodata, GCPs, metadata, band descriptions, and the refusals
// and warnings where a file cannot carry it.

#include <cpl_minixml.h>
#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/cli/CliFixture.h"
#include "tests/support/Decode.h"
#include "tests/support/TempDir.h"

namespace {

// Here a run has one merged output, so a check for empty output covers standard output and
// standard error together.
typedef clitest::ShellRun ToolRun;

// The tool is started from the current directory without a cd, so callers pass full names from
// Path for both input and output.
ToolRun RunTool(const std::string& arguments) { return clitest::Shell("bin/rasterexport -q " + arguments); }

using PixelRule = std::function<uint8_t(int band, int x, int y)>;

// Every corner and band differs.
uint8_t Asymmetric(int band, int x, int y) { return static_cast<uint8_t>(40 + band * 60 + x * 3 + y * 5); }

// Each test gets its own scratch directory, and GDAL's drivers are registered once before the
// first test of the suite.
class GisRoundTrip : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { GDALAllRegister(); }

  std::string Path(const std::string& name) const { return scratch.File(name); }
  bool Exists(const std::string& name) const { return testsupport::FileExists(Path(name)); }

  // A GTiff in UTM 33N written by GDAL; the caller adds to it and closes it.
  GDALDataset* MakeTiff(const std::string& name, int width, int height, int bands, const PixelRule& pixel,
                        const char* const* options = nullptr) {
    GDALDataset* dataset = GetGDALDriverManager()->GetDriverByName("GTiff")->Create(
        Path(name).c_str(), width, height, bands, GDT_Byte, const_cast<char**>(options));
    // North-up with the origin at the upper left: the corner of column 3, row 2 lies at 500000 +
    // 30 and 5200000 - 20.
    const double geoTransform[6] = {500000.0, 10.0, 0.0, 5200000.0, 0.0, -10.0};
    dataset->SetGeoTransform(const_cast<double*>(geoTransform));
    OGRSpatialReference srs;
    srs.importFromEPSG(32633);
    dataset->SetSpatialRef(&srs);
    std::vector<uint8_t> row(width);
    for (int band = 1; band <= bands; ++band) {
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) row[x] = pixel(band, x, y);
        EXPECT_EQ(dataset->GetRasterBand(band)->RasterIO(GF_Write, 0, y, width, 1, row.data(), width, 1,
                                                         GDT_Byte, 0, 0, nullptr),
                  CE_None);
      }
    }
    // The dataset is still open and its pixels may still be in GDAL's cache, so a caller must
    // close it before the tool reads the file.
    return dataset;
  }

  // The result is null when GDAL cannot open the file, so callers assert on it first; they also
  // own the dataset and close it.
  static GDALDataset* Open(const std::string& path) {
    return GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY);
  }

  // Returns the band row by row, so pixel (x, y) is at y * width + x. RasterIO converts other band
  // types to bytes on the way.
  static std::vector<uint8_t> ReadBand(GDALRasterBand* band) {
    std::vector<uint8_t> pixels(static_cast<size_t>(band->GetXSize()) * band->GetYSize());
    EXPECT_EQ(band->RasterIO(GF_Read, 0, 0, band->GetXSize(), band->GetYSize(), pixels.data(),
                             band->GetXSize(), band->GetYSize(), GDT_Byte, 0, 0, nullptr),
              CE_None);
    return pixels;
  }

  testsupport::TempDir scratch;
};

// ---- masks ----

struct MaskedSource {
  const char* name;
  int bands;
  // NodataNeverMet declares a nodata value that no pixel holds, which must end like AllValid: with
  // no mask at all.
  enum Kind { Nodata, MaskBand, AllValid, NodataNeverMet } kind;
};

// The case's name, in test names and failure messages.
void PrintTo(const MaskedSource& c, std::ostream* out) { *out << c.name; }

// The sides differ, so swapped axes would show, and neither is a multiple of 8, so the image ends
// inside a JPEG block both ways.
const int kWidth = 21, kHeight = 13;

// Invalid in a block at the upper right and at the lower left pixel.
bool Invalid(int x, int y) { return (x >= 15 && y < 4) || (x == 0 && y == kHeight - 1); }

class JpegMask : public GisRoundTrip, public ::testing::WithParamInterface<MaskedSource> {};

TEST_P(JpegMask, ComesBackAsGdalsMaskFromTheMskFile) {
  const MaskedSource& c = GetParam();
  const bool nodata = c.kind == MaskedSource::Nodata || c.kind == MaskedSource::NodataNeverMet;
  // Bands 2 and 3 reach 7 by themselves in places. At x 16, y 11 band 2 is 40 + 120 + 48 + 55 =
  // 263, stored as 7, while band 1 holds 203; the test expects that pixel to stay valid, so a
  // match in a single band must not mask it. Band 1 alone runs from 100 to 220, which is why the
  // grey NodataNeverMet case never meets 7.
  GDALDataset* tiff = MakeTiff("in.tif", kWidth, kHeight, c.bands, [&](int band, int x, int y) {
    return c.kind == MaskedSource::Nodata && Invalid(x, y) ? uint8_t{7} : Asymmetric(band, x, y);
  });
  if (nodata) {
    for (int band = 1; band <= c.bands; ++band) tiff->GetRasterBand(band)->SetNoDataValue(7);
  }
  if (c.kind == MaskedSource::MaskBand) {
    // A per-dataset mask is shared by the bands, so writing it through band 1 is enough.
    ASSERT_EQ(tiff->CreateMaskBand(GMF_PER_DATASET), CE_None);
    std::vector<uint8_t> mask;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) mask.push_back(Invalid(x, y) ? 0 : 255);
    }
    ASSERT_EQ(tiff->GetRasterBand(1)->GetMaskBand()->RasterIO(GF_Write, 0, 0, kWidth, kHeight, mask.data(),
                                                              kWidth, kHeight, GDT_Byte, 0, 0, nullptr),
              CE_None);
  }
  GDALClose(tiff);

  const ToolRun run = RunTool(Path("in.tif") + " " + Path("out.jpg"));
  ASSERT_EQ(run.status, 0) << run.output;
  // The mask file must exist exactly when some pixel is invalid; a nodata value that is merely
  // declared does not call for one.
  const bool masked = c.kind == MaskedSource::Nodata || c.kind == MaskedSource::MaskBand;
  EXPECT_EQ(Exists("out.jpg.msk"), masked);
  GDALDataset* out = Open(Path("out.jpg"));
  ASSERT_NE(out, nullptr);
  for (int band = 1; band <= c.bands; ++band) {
    // Starts as TRUE so that the check passes only if GDAL itself reports that there is no nodata
    // value.
    int hasNodata = TRUE;
    out->GetRasterBand(band)->GetNoDataValue(&hasNodata);
    EXPECT_FALSE(hasNodata) << "lossy coding moves values off a nodata value";
    EXPECT_EQ(out->GetRasterBand(band)->GetMaskFlags(), masked ? GMF_PER_DATASET : GMF_ALL_VALID) << band;
  }
  if (masked) {
    // The mask is compared exactly, although the image is lossy, because it is kept in a file of
    // its own.
    const std::vector<uint8_t> mask = ReadBand(out->GetRasterBand(1)->GetMaskBand());
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        EXPECT_EQ(mask[y * kWidth + x], Invalid(x, y) ? 0 : 255) << x << "," << y;
      }
    }
    // The mask file is also opened as a raster in its own right, to check how it is stored: one
    // byte band, compressed without loss.
    GDALDataset* msk = Open(Path("out.jpg.msk"));
    ASSERT_NE(msk, nullptr);
    EXPECT_STREQ(msk->GetMetadataItem("COMPRESSION", "IMAGE_STRUCTURE"), "DEFLATE");
    EXPECT_EQ(msk->GetRasterCount(), 1);
    EXPECT_EQ(msk->GetRasterBand(1)->GetRasterDataType(), GDT_Byte);
    GDALClose(msk);
  }
  GDALClose(out);
}

INSTANTIATE_TEST_SUITE_P(Sources, JpegMask,
                         ::testing::Values(MaskedSource{"GreyNodata", 1, MaskedSource::Nodata},
                                           MaskedSource{"RgbNodata", 3, MaskedSource::Nodata},
                                           MaskedSource{"RgbMaskBand", 3, MaskedSource::MaskBand},
                                           MaskedSource{"AllValid", 3, MaskedSource::AllValid},
                                           MaskedSource{"NodataNeverMet", 1, MaskedSource::NodataNeverMet}),
                         ::testing::PrintToStringParamName());

// GDAL takes a file named after the image plus .msk as that image's mask, so one left from an
// earlier save would apply to the new picture. The source here is fully valid, so the run has no
// mask to put in its place and the old file has to be gone afterwards.
TEST_F(GisRoundTrip, AMaskFileOfAnEarlierSaveDoesNotMaskTheNewImage) {
  GDALClose(MakeTiff("valid.tif", 9, 5, 1, Asymmetric));
  // The PNG is included although its own mask would be in its alpha, because GDAL would look for
  // the side file there too.
  for (const char* output : {"out.jpg", "out.png"}) {
    const std::string stale = Path(std::string(output) + ".msk");
    FILE* file = std::fopen(stale.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("the mask of an earlier image", file);
    std::fclose(file);
    const ToolRun run = RunTool(Path("valid.tif") + " " + Path(output));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(testsupport::FileExists(stale)) << output;
  }
}

// ---- per-band nodata ----

TEST_F(GisRoundTrip, PerBandNodataIsTransparentInPngOnlyWhereEveryBandMatches) {
  const uint8_t nodata[3] = {10, 20, 30};
  // Row 0: column 0 matches every band, 1 only red, 2 red and green.
  const auto pixel = [&](int band, int x, int y) -> uint8_t {
    // Nothing else meets a nodata value by accident: on this 6 x 2 raster Asymmetric gives 100 to
    // 120, 160 to 180 and 220 to 240 in bands 1 to 3, away from 10, 20 and 30.
    const bool matches = y == 0 && (x == 0 || (x == 1 && band == 1) || (x == 2 && band <= 2));
    return matches ? nodata[band - 1] : Asymmetric(band, x, y);
  };
  const struct {
    const char* name;
    bool alpha;  // an alpha band, which takes precedence over the nodata values
  } cases[] = {{"rgb", false}, {"rgba", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string input = std::string(c.name) + ".vrt";
    // Without alpha the first element is already the null that ends the list, so GDAL sees no
    // options.
    const char* const options[] = {c.alpha ? "ALPHA=YES" : nullptr, nullptr};
    GDALDataset* tiff = MakeTiff(
        std::string(c.name) + ".tif", 6, 2, c.alpha ? 4 : 3,
        [&](int band, int x, int y) -> uint8_t {
          // Band 4 is handled before pixel is called, because pixel would index nodata, which has
          // three elements, with band - 1 = 3 at column 0 of row 0.
          if (band == 4) return x == 5 ? 0 : 255;
          return pixel(band, x, y);
        },
        options);
    // A GeoTIFF holds one nodata value for all bands; a VRT holds one per band.
    GDALDataset* vrt = GetGDALDriverManager()->GetDriverByName("VRT")->CreateCopy(
        Path(input).c_str(), tiff, FALSE, nullptr, nullptr, nullptr);
    ASSERT_NE(vrt, nullptr);
    // Bands 1 to 3 get different values; the alpha band, where there is one, gets none.
    for (int band = 1; band <= 3; ++band) vrt->GetRasterBand(band)->SetNoDataValue(nodata[band - 1]);
    // Closing the VRT writes its XML, and closing the GeoTIFF writes the pixels that the XML
    // refers to. Both have to happen before the tool runs.
    GDALClose(vrt);
    GDALClose(tiff);

    const std::string output = std::string(c.name) + ".png";
    const ToolRun run = RunTool(Path(input) + " " + Path(output));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(Exists(output + ".msk")) << "a PNG holds its mask in its alpha";
    GDALDataset* out = Open(Path(output));
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->GetRasterCount(), 4);
    const std::vector<uint8_t> alpha = ReadBand(out->GetRasterBand(4));
    for (int x = 0; x < 6; ++x) {
      // Without alpha, column 0 is the only transparent one; columns 1 and 2 match in some bands
      // and stay opaque. With alpha, column 5 is transparent and column 0 stays opaque although
      // its three colours all match.
      const bool transparent = c.alpha ? x == 5 : x == 0;
      EXPECT_EQ(alpha[x], transparent ? 0 : 255) << x;
      // Offset 6 is the second row, where no pixel holds nodata, so the source's alpha column is
      // all that can be transparent.
      EXPECT_EQ(alpha[6 + x], c.alpha && x == 5 ? 0 : 255) << x;
    }
    for (int band = 1; band <= 3; ++band) {
      int hasNodata = TRUE;
      out->GetRasterBand(band)->GetNoDataValue(&hasNodata);
      EXPECT_FALSE(hasNodata);
    }
    GDALClose(out);
  }
}

// ---- GCPs ----

TEST_F(GisRoundTrip, GcpsComeBackWithTheirSrsAndWithoutWorldFile) {
  // The raster is made without MakeTiff because that would set a geotransform, and this case needs
  // control points as the sole georeferencing.
  GDALDataset* tiff = GetGDALDriverManager()->GetDriverByName("GTiff")->Create(Path("gcps.tif").c_str(), 30,
                                                                               20, 1, GDT_Byte, nullptr);
  std::vector<uint8_t> pixels(30 * 20, 90);
  ASSERT_EQ(tiff->GetRasterBand(1)->RasterIO(GF_Write, 0, 0, 30, 20, pixels.data(), 30, 20, GDT_Byte, 0, 0,
                                             nullptr),
            CE_None);
  GDAL_GCP gcps[4];
  // Gives each point the empty id and info strings that GDALDeinitGCPs frees later, so the two
  // calls belong together.
  GDALInitGCPs(4, gcps);
  // Pixel, line, X and Y of each point. Values such as 13.4 and 52.3 have no exact binary form, so
  // the exact comparisons below also show that enough digits were written to restore them.
  const double points[4][4] = {{0.5, 0.5, 13.125, 52.5},
                               {29.5, 0.25, 13.75, 52.5625},
                               {0.0, 20.0, 13.0625, 52.0},
                               {15.5, 10.5, 13.4, 52.3}};
  for (int i = 0; i < 4; ++i) {
    gcps[i].dfGCPPixel = points[i][0];
    gcps[i].dfGCPLine = points[i][1];
    gcps[i].dfGCPX = points[i][2];
    gcps[i].dfGCPY = points[i][3];
    gcps[i].dfGCPZ = i * 10.0;
  }
  OGRSpatialReference wgs84;
  wgs84.importFromEPSG(4326);
  // EPSG:4326 puts latitude first by definition; this strategy makes X the longitude, as the
  // points above have it (X about 13, Y about 52).
  wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  ASSERT_EQ(tiff->SetGCPs(4, gcps, &wgs84), CE_None);
  GDALDeinitGCPs(4, gcps);
  GDALClose(tiff);

  for (const char* extension : {"jpg", "png"}) {
    SCOPED_TRACE(extension);
    const std::string output = std::string("out.") + extension;
    const ToolRun run = RunTool(Path("gcps.tif") + " " + Path(output));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("WARNING: "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("4 ground control points"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("no world file"), std::string::npos) << run.output;
    // One newline means that the three phrases checked above stand in a single warning line.
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
    // The first and third letters plus w make the world file's extension: jpg gives jgw and png
    // gives pgw.
    EXPECT_FALSE(Exists(std::string("out.") + extension[0] + extension[2] + "w"));
    EXPECT_FALSE(Exists("out.prj"));

    GDALDataset* out = Open(Path(output));
    ASSERT_NE(out, nullptr);
    double geoTransform[6];
    // GDAL reports failure when there is no geotransform, so success here would mean that one had
    // been made up from somewhere.
    EXPECT_NE(out->GetGeoTransform(geoTransform), CE_None);
    ASSERT_EQ(out->GetGCPCount(), 4);
    for (int i = 0; i < 4; ++i) {
      const GDAL_GCP& gcp = out->GetGCPs()[i];
      EXPECT_EQ(gcp.dfGCPPixel, points[i][0]) << i;
      EXPECT_EQ(gcp.dfGCPLine, points[i][1]) << i;
      EXPECT_EQ(gcp.dfGCPX, points[i][2]) << i;
      EXPECT_EQ(gcp.dfGCPY, points[i][3]) << i;
      EXPECT_EQ(gcp.dfGCPZ, i * 10.0) << i;
    }
    ASSERT_NE(out->GetGCPSpatialRef(), nullptr);
    EXPECT_TRUE(out->GetGCPSpatialRef()->IsSame(&wgs84));
    // The axis mapping has to survive as well, or a reader would take X for latitude.
    EXPECT_EQ(out->GetGCPSpatialRef()->GetDataAxisToSRSAxisMapping(), wgs84.GetDataAxisToSRSAxisMapping());
    GDALClose(out);
  }
}

// ---- metadata and band descriptions ----

TEST_F(GisRoundTrip, MetadataScaleOffsetUnitAndDescriptionsComeBack) {
  // The source is compressed with LZW so that the check on IMAGE_STRUCTURE below can tell whether
  // this property of the source file was wrongly carried over.
  const char* const lzw[] = {"COMPRESS=LZW", nullptr};
  GDALDataset* tiff = MakeTiff("in.tif", 12, 8, 3, Asymmetric, lzw);
  tiff->SetMetadataItem("AUTHOR", "survey office");
  tiff->SetMetadataItem("MISSION", "flight 7", "CUSTOM");
  GDALRasterBand* first = tiff->GetRasterBand(1);
  first->SetDescription("temperature");
  first->SetScale(0.01);
  first->SetOffset(-40.5);
  first->SetUnitType("degC");
  first->SetMetadataItem("SENSOR", "thermal A");
  // Band 2 is left without any of these settings, which lets the test check that nothing is
  // invented for it.
  tiff->GetRasterBand(3)->SetMetadataItem("WAVELENGTH", "0.45", "CUSTOM");
  GDALClose(tiff);
  // The source is opened again so that the comparison uses what GDAL reads from the finished file,
  // not what was set in memory.
  GDALDataset* source = Open(Path("in.tif"));
  ASSERT_NE(source, nullptr);

  for (const char* extension : {"jpg", "png"}) {
    SCOPED_TRACE(extension);
    const std::string output = std::string("out.") + extension;
    const ToolRun run = RunTool(Path("in.tif") + " " + Path(output));
    ASSERT_EQ(run.status, 0) << run.output;
    // JPEG and PNG both carry this metadata without loss, so even a warning would fail the test.
    EXPECT_EQ(run.output, "");
    GDALDataset* out = Open(Path(output));
    ASSERT_NE(out, nullptr);
    for (const char* domain : {"", "CUSTOM"}) {
      // GetMetadata may return null for a domain without items, and otherwise a list that ends
      // with null; the loop condition covers both.
      for (char** item = source->GetMetadata(domain); item != nullptr && *item != nullptr; ++item) {
        char* key = nullptr;
        // The key is newly allocated and freed below, while the value points into the item and
        // must not be freed.
        const char* value = CPLParseNameValue(*item, &key);
        EXPECT_STREQ(out->GetMetadataItem(key, domain), value) << domain << ":" << key;
        CPLFree(key);
      }
    }
    // The loop above would pass without a single comparison if the source had lost its items, so
    // one known value is checked by itself.
    EXPECT_STREQ(out->GetMetadataItem("MISSION", "CUSTOM"), "flight 7");
    EXPECT_STRNE(out->GetMetadataItem("COMPRESSION", "IMAGE_STRUCTURE"), "LZW");
    for (int number = 1; number <= 3; ++number) {
      GDALRasterBand* from = source->GetRasterBand(number);
      GDALRasterBand* band = out->GetRasterBand(number);
      EXPECT_EQ(band->GetScale(), from->GetScale()) << number;
      EXPECT_EQ(band->GetOffset(), from->GetOffset()) << number;
      EXPECT_STREQ(band->GetUnitType(), from->GetUnitType()) << number;
      EXPECT_STREQ(band->GetDescription(), from->GetDescription()) << number;
    }
    GDALRasterBand* band = out->GetRasterBand(1);
    EXPECT_EQ(band->GetScale(), 0.01);
    EXPECT_EQ(band->GetOffset(), -40.5);
    EXPECT_STREQ(band->GetUnitType(), "degC");
    EXPECT_STREQ(band->GetMetadataItem("SENSOR"), "thermal A");
    EXPECT_STREQ(band->GetDescription(), "temperature");
    EXPECT_STREQ(out->GetRasterBand(2)->GetDescription(), "") << "no invented name";
    EXPECT_STREQ(out->GetRasterBand(3)->GetMetadataItem("WAVELENGTH", "CUSTOM"), "0.45");
    GDALClose(out);
    const std::vector<uint8_t> aux = testsupport::ReadFileBytes(Path(output + ".aux.xml"));
    // Looks at the raw text as well, since a generated band name could be in the file without
    // showing through the calls above.
    EXPECT_EQ(std::string(aux.begin(), aux.end()).find("Layer_"), std::string::npos);
  }
  GDALClose(source);
}

// ---- mixed band types ----

TEST_F(GisRoundTrip, MixedBandTypesAreRefusedAndNothingIsWritten) {
  // The three VRT bands read the same byte band and differ in declared type alone, so the refusal
  // can come only from the types. Band 1 is Byte, so looking at the first band would not be enough
  // to refuse this input.
  GDALClose(MakeTiff("bytes.tif", 8, 8, 1, Asymmetric));
  std::string vrt = "<VRTDataset rasterXSize=\"8\" rasterYSize=\"8\">\n";
  const char* types[] = {"Byte", "UInt16", "Float32"};
  for (int band = 1; band <= 3; ++band) {
    vrt += std::string("  <VRTRasterBand dataType=\"") + types[band - 1] + "\" band=\"" +
           std::to_string(band) +
           "\"><SimpleSource><SourceFilename relativeToVRT=\"1\">bytes.tif</SourceFilename>"
           "<SourceBand>1</SourceBand></SimpleSource></VRTRasterBand>\n";
  }
  vrt += "</VRTDataset>\n";
  FILE* file = std::fopen(Path("mixed.vrt").c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs(vrt.c_str(), file);
  std::fclose(file);

  // Both formats are tried in the same directory, so the second run also starts from the two input
  // files alone.
  for (const char* output : {"out.jpg", "out.png"}) {
    const ToolRun run = RunTool(Path("mixed.vrt") + " " + Path(output));
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("Make sure that input or output image data type must be unsigned 8 bit."),
              std::string::npos)
        << run.output;
    // The whole directory is compared, so a partial image, a side file or a temporary file left
    // behind would fail the test.
    EXPECT_EQ(scratch.Entries(), (std::vector<std::string>{"bytes.tif", "mixed.vrt"})) << output;
  }
}

// ---- beyond common readers ----

TEST_F(GisRoundTrip, JpegBeyondLibjpegReadersKeepsItsSideFilesAndWarns) {
  // 65535 is the largest side that JPEG's 16-bit size fields can hold, and it is above the 65500
  // that libjpeg accepts.
  const int width = 65535, height = 16;
  GDALDataset* tiff = MakeTiff("wide.tif", width, height, 1, [](int, int x, int y) {
    // Zero occurs in the first 100 columns of rows 0 and 1 and nowhere else, because the other
    // branch gives 1 to 255: x 300, y 4 makes 1 + 304 % 255 = 50.
    return static_cast<uint8_t>(x < 100 && y < 2 ? 0 : 1 + (x + y) % 255);
  });
  tiff->GetRasterBand(1)->SetNoDataValue(0);
  GDALClose(tiff);
  const ToolRun run = RunTool(Path("wide.tif") + " " + Path("wide.jpg"));
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("WARNING: " + Path("wide.jpg") + " is 65535 x 16 pixels"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("read at most 65500 pixels a side"), std::string::npos) << run.output;
  EXPECT_TRUE(Exists("wide.jgw"));
  EXPECT_TRUE(Exists("wide.prj"));

  // GDAL cannot open the JPEG itself: read the .aux.xml as XML.
  CPLXMLNode* aux = CPLParseXMLFile(Path("wide.jpg.aux.xml").c_str());
  ASSERT_NE(aux, nullptr);
  OGRSpatialReference utm33, srs;
  utm33.importFromEPSG(32633);
  // The leading = makes the path start at the root element itself. A missing element yields the
  // empty default, which fails the import and so the test.
  ASSERT_EQ(srs.importFromWkt(CPLGetXMLValue(aux, "=PAMDataset.SRS", "")), OGRERR_NONE);
  EXPECT_TRUE(srs.IsSame(&utm33));
  EXPECT_STREQ(CPLGetXMLValue(aux, "=PAMDataset.GeoTransform", ""), "500000, 10, 0, 5200000, 0, -10");
  // No reader decodes the file, so there are no statistics of it to store.
  EXPECT_EQ(CPLGetXMLNode(aux, "=PAMDataset.PAMRasterBand"), nullptr);
  // The strings returned by CPLGetXMLValue belong to this tree, so it is freed after the last of
  // them is used.
  CPLDestroyXMLNode(aux);

  GDALDataset* msk = Open(Path("wide.jpg.msk"));
  ASSERT_NE(msk, nullptr);
  EXPECT_EQ(msk->GetRasterXSize(), width);
  EXPECT_EQ(msk->GetRasterYSize(), height);
  const std::vector<uint8_t> mask = ReadBand(msk->GetRasterBand(1));
  // These four pixels mark the edges of the invalid block: columns 99 and 100 in row 0, column 99
  // in row 1, and the first pixel of row 2, which is valid again.
  EXPECT_EQ(mask[99], 0);
  EXPECT_EQ(mask[100], 255);
  EXPECT_EQ(mask[static_cast<size_t>(width) + 99], 0);
  EXPECT_EQ(mask[static_cast<size_t>(width) * 2], 255);
  GDALClose(msk);
}

TEST_F(GisRoundTrip, WarningsMarkOnlyFilesBeyondCommonReaders) {
  // One pixel more than the 1000000 named in the expected warning, in a single row to keep the
  // file small.
  GDALClose(MakeTiff("row.tif", 1000001, 1, 1, [](int, int x, int) { return uint8_t(x & 0xFF); }));
  // Exactly 65500 wide: the limit itself still counts as readable, so neither output may draw a
  // warning.
  GDALClose(MakeTiff("limit.tif", 65500, 2, 1, Asymmetric));
  const struct {
    const char* input;
    const char* output;
    const char* warning;  // null: none
  } cases[] = {{"row.tif", "row.png", "libpng-based readers refuse rows of more than 1000000 pixels"},
               {"limit.tif", "limit.jpg", nullptr},
               {"limit.tif", "limit.png", nullptr}};
  for (const auto& c : cases) {
    const ToolRun run = RunTool(Path(c.input) + " " + Path(c.output));
    ASSERT_EQ(run.status, 0) << c.output << run.output;
    if (c.warning == nullptr) {
      EXPECT_EQ(run.output, "") << c.output;
    } else {
      EXPECT_NE(run.output.find(c.warning), std::string::npos) << c.output << run.output;
    }
    // The side file is expected for each output, with or without a warning.
    EXPECT_TRUE(Exists(std::string(c.output) + ".aux.xml")) << c.output;
  }
}

}  // namespace
