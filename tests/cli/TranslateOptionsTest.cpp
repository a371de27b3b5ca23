// gdal_translate's options through rasterexport: the PNG it writes has the
// pixels, mask and georeferencing that GDALTranslate gives with the same
// options, and the JPEG is the one it writes of GDALTranslate's own GeoTIFF.

#include <cpl_string.h>
#include <gdal_utils.h>
#include <ogr_spatialref.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "tests/cli/CliFixture.h"
#include "tests/support/Decode.h"

namespace {

// Runs the command-line tool with gdal_translate options on small GeoTIFFs and compares its PNG
// and JPEG output with what the GDAL library makes of the same source and options. A case's option
// words go to the tool through Joined and to GDALTranslate through Translate, so both sides get
// the same request. The PNG is checked against an in-memory dataset, the JPEG byte for byte
// against the tool's own JPEG of a translated GeoTIFF. Two fixtures derived from TranslateOptions
// reuse its sources for metadata and for mask band selection. Datasets must be closed before the
// tool or another open reads their files, which DatasetPtr does at scope end.
struct TranslateCase {
  const char* name;
  const char* source;  // rgb, six (bands), dem (16-bit), palette, gcps (no geotransform) or overviews
  // One command-line word per element. Joined adds no quotes, so the words here contain no spaces.
  std::vector<std::string> options;
};

// The case's name, in test names and failure messages.
void PrintTo(const TranslateCase& c, std::ostream* out) { *out << c.name; }

// Leaves a space after the last word too, so callers append a file name directly: {"-b", "5"}
// becomes "-b 5 ". An empty list gives an empty string.
std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += word + " ";
  return text;
}

// Datasets are released with GDALClose, which also flushes pending writes. unique_ptr does not
// call this for a null pointer, so a failed open needs no special handling.
struct DatasetCloser {
  void operator()(GDALDataset* dataset) const { GDALClose(dataset); }
};
typedef std::unique_ptr<GDALDataset, DatasetCloser> DatasetPtr;

// What gdal_translate makes of source with options, in the format given.
DatasetPtr Translate(const std::string& source, std::vector<std::string> options, const std::string& format,
                     const std::string& destination) {
  // The list was passed by value, so adding the format leaves the caller's case unchanged for its
  // other uses.
  options.push_back("-of");
  options.push_back(format);
  // Owns copies of the words as the null-terminated array GDALTranslateOptionsNew expects, and
  // frees them on return.
  CPLStringList argv;
  for (const std::string& option : options) argv.AddString(option.c_str());
  GDALTranslateOptions* parsed = GDALTranslateOptionsNew(argv.List(), nullptr);
  GDALDatasetH input = GDALOpen(source.c_str(), GA_ReadOnly);
  GDALDatasetH output = GDALTranslate(destination.c_str(), input, parsed, nullptr);
  GDALTranslateOptionsFree(parsed);
  // The input can be closed before the result is used because the formats requested here, MEM,
  // GTiff and PNG, hold their own copy of the pixels.
  GDALClose(input);
  // A failed translation gives an empty pointer, which the callers assert on.
  return DatasetPtr(GDALDataset::FromHandle(output));
}

// Returns the whole band row by row, with pixel (x, y) at y * width + x. RasterIO converts other
// types to bytes, clamping values outside 0 to 255. The tests also use it on mask bands.
std::vector<uint8_t> ReadBand(GDALRasterBand* band) {
  const int width = band->GetXSize(), height = band->GetYSize();
  std::vector<uint8_t> values(static_cast<size_t>(width) * height);
  EXPECT_EQ(band->RasterIO(GF_Read, 0, 0, width, height, values.data(), width, height, GDT_Byte, 0, 0),
            CE_None);
  return values;
}

class TranslateOptions : public clitest::CliTest, public ::testing::WithParamInterface<TranslateCase> {
 protected:
  // Writes the file for a case's source kind and returns its path. A kind not matched by the ifs,
  // which includes "palette", falls through to the last line. The sides 61 and 47 are odd, so
  // halving them forces rounding.
  std::string Source(const std::string& kind) {
    if (kind == "rgb") return MakeTiff("rgb.tif", 61, 47, 3, GDT_Byte);
    if (kind == "six") return MakeTiff("six.tif", 61, 47, 6, GDT_Byte);
    if (kind == "dem") return MakeTiff("dem.tif", 61, 47, 1, GDT_UInt16);
    if (kind == "gcps") {
      const std::string path = MakeTiff("gcps.tif", 61, 47, 3, GDT_Byte);
      const DatasetPtr dataset(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_UPDATE));
      GDAL_GCP gcps[3];
      // Gives each point empty id and info strings and a zero Z, so only the four fields below
      // need setting.
      GDALInitGCPs(3, gcps);
      // Rows are pixel, line, X, Y. 61 columns span 610 units and 47 rows span 470, so a pixel is
      // 10 units on either axis.
      const double where[3][4] = {
          {0, 0, 500000, 5200000}, {61, 0, 500610, 5200000}, {0, 47, 500000, 5199530}};
      for (int i = 0; i < 3; ++i) {
        gcps[i].dfGCPPixel = where[i][0];
        gcps[i].dfGCPLine = where[i][1];
        gcps[i].dfGCPX = where[i][2];
        gcps[i].dfGCPY = where[i][3];
      }
      OGRSpatialReference srs;
      srs.importFromEPSG(32633);
      dataset->SetGCPs(3, gcps, &srs);
      // SetGCPs has taken its own copies, so the strings from GDALInitGCPs can be freed. The
      // dataset itself closes on leaving this block, before the tool opens the file.
      GDALDeinitGCPs(3, gcps);
      return path;
    }
    if (kind == "overviews") {
      const std::string path = MakeTiff("overviews.tif", 61, 47, 3, GDT_Byte);
      const DatasetPtr dataset(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_UPDATE));
      // GDAL rounds overview sizes up, giving 31 x 24 and 16 x 12. The second is exactly the size
      // asked for by the overviewForTheSize case.
      const int levels[] = {2, 4};
      // A band count of 0 with a null list means overviews for every band.
      EXPECT_EQ(dataset->BuildOverviews("AVERAGE", 2, levels, 0, nullptr, nullptr, nullptr), CE_None);
      return path;
    }
    return MakeTiff("palette.tif", 61, 47, 1, GDT_Byte, true);
  }
};

// Builds the channels the PNG should have from GDALTranslate's result, decodes the PNG apart from
// GDAL and compares them, then reopens it with GDAL for the georeferencing.
TEST_P(TranslateOptions, PngEqualsGdalTranslate) {
  const TranslateCase& c = GetParam();
  const std::string source = Source(c.source);
  const clitest::ToolRun run = Run("-q -of PNG " + Joined(c.options) + source + " out.png");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");

  // The MEM format keeps the result in memory, so the expectation does not pass through GDAL's own
  // PNG writer.
  const DatasetPtr expected = Translate(source, c.options, "MEM", "");
  ASSERT_TRUE(expected);
  // The host takes an alpha band as the mask, and the mask of band 1 as the alpha of the PNG.
  GDALRasterBand* first = expected->GetRasterBand(1);
  std::vector<std::vector<uint8_t>> channels;
  // An alpha band is left out here and comes back below as the mask of band 1. For
  // alphaByColorinterp, bands 1 to 3 are colour and band 4 supplies the fourth channel.
  for (int b = 1; b <= expected->GetRasterCount(); ++b) {
    GDALRasterBand* band = expected->GetRasterBand(b);
    const bool alpha =
        b > 1 && (first->GetMaskFlags() & GMF_ALPHA) != 0 && band->GetColorInterpretation() == GCI_AlphaBand;
    if (!alpha) channels.push_back(ReadBand(band));
  }
  // With a nodata value on every band, a pixel is transparent only where every band holds its own.
  bool everyBandNodata = expected->GetRasterCount() > 1 && (first->GetMaskFlags() & GMF_NODATA) != 0;
  std::vector<double> nodata;
  for (int b = 1; b <= expected->GetRasterCount(); ++b) {
    int has = 0;
    // Pushed even when the band has no nodata value, so that nodata[b] stays in step with
    // channels[b].
    nodata.push_back(expected->GetRasterBand(b)->GetNoDataValue(&has));
    everyBandNodata = everyBandNodata && has;
  }
  if (everyBandNodata) {
    // Starts transparent, and the first band that differs from its nodata value makes the pixel
    // opaque. With -a_nodata 57, the pixel 57, 10, 57 gets 255 and 57, 57, 57 stays 0. A mask of
    // band 1 alone would hide both.
    std::vector<uint8_t> alpha(channels[0].size(), 0);
    for (size_t i = 0; i < alpha.size(); ++i) {
      for (size_t b = 0; b < channels.size() && alpha[i] == 0; ++b)
        if (channels[b][i] != nodata[b]) alpha[i] = 255;
    }
    channels.push_back(alpha);
  } else {
    // Without any source of validity GDAL's mask band is 255 throughout, so the PNG is expected to
    // have an opaque alpha channel even then. One band therefore gives two channels.
    channels.push_back(ReadBand(first->GetMaskBand()));
  }

  const testsupport::DecodedImage image = testsupport::DecodePng(testsupport::ReadFileBytes(Path("out.png")));
  ASSERT_EQ(image.error, "");
  ASSERT_EQ(image.width, expected->GetRasterXSize());
  ASSERT_EQ(image.height, expected->GetRasterYSize());
  // The comparison below computes its offsets from this channel count, so a mismatch has to stop
  // the test here.
  ASSERT_EQ(image.channels, static_cast<int>(channels.size()));
  for (size_t channel = 0; channel < channels.size(); ++channel) {
    // Counting first gives one failure per channel instead of one per pixel.
    size_t differing = 0;
    for (size_t i = 0; i < channels[channel].size(); ++i) {
      // Decoded pixels are interleaved: with four channels, channel 2 of pixel 5 is at 5 * 4 + 2 =
      // 22.
      differing += image.pixels[i * channels.size() + channel] != channels[channel][i];
    }
    EXPECT_EQ(differing, 0u) << "channel " << channel;
  }

  const DatasetPtr written(GDALDataset::Open(Path("out.png").c_str(), GDAL_OF_RASTER));
  ASSERT_TRUE(written);
  double want[6], have[6];
  const bool georeferenced = expected->GetGeoTransform(want) == CE_None;
  // Either both have a geotransform or neither does. When neither has one the loop below is
  // skipped, since there are no coefficients to compare.
  ASSERT_EQ(written->GetGeoTransform(have) == CE_None, georeferenced);
  // The tolerance grows with the coefficient: about 0.0005 for an origin of 500000, but 1e-9 for a
  // rotation term of 0.
  for (int i = 0; georeferenced && i < 6; ++i)
    EXPECT_NEAR(have[i], want[i], 1e-9 * (1 + std::fabs(want[i]))) << i;
  const OGRSpatialReference* wantSrs = expected->GetSpatialRef();
  const OGRSpatialReference* haveSrs = written->GetSpatialRef();
  ASSERT_EQ(haveSrs != nullptr, wantSrs != nullptr);
  if (wantSrs != nullptr) {
    EXPECT_TRUE(haveSrs->IsSame(wantSrs));
  }
}

// JPEG is lossy, so its pixels cannot be held against GDALTranslate's directly. Encoding the
// translated GeoTIFF with the same tool leaves the translation as the only difference between the
// two files.
TEST_P(TranslateOptions, JpegEqualsTheJpegOfGdalTranslatesGeoTiff) {
  const TranslateCase& c = GetParam();
  const std::string source = Source(c.source);
  const clitest::ToolRun run = Run("-q -of JPEG " + Joined(c.options) + source + " out.jpg");
  ASSERT_EQ(run.status, 0) << run.err;
  // The returned pointer is a temporary, so translated.tif is closed and complete by the end of
  // this statement, before the next run reads it.
  ASSERT_TRUE(Translate(source, c.options, "GTiff", Path("translated.tif")));
  ASSERT_EQ(Run("-q translated.tif translated.jpg").status, 0);
  EXPECT_TRUE(testsupport::ReadFileBytes(Path("out.jpg")) ==
              testsupport::ReadFileBytes(Path("translated.jpg")));
}

// Each case runs through both tests above. In scaleOneBand the range 255 to 0 inverts band 2, so
// 10 becomes 245. srcwinPartlyOutside reaches column 70 and row 60 of a 61 x 47 image, while
// windowWithinTheExtent stays inside, as -epo demands. The names become test names, so they must
// be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, TranslateOptions,
    ::testing::Values(
        TranslateCase{"bandsReordered", "rgb", {"-b", "3", "-b", "1", "-b", "2"}},
        TranslateCase{"oneOfSix", "six", {"-b", "5"}},
        TranslateCase{"threeOfSix", "six", {"-b", "4", "-b", "3", "-b", "2"}},
        TranslateCase{"scaleToByte", "dem", {"-ot", "Byte", "-scale", "100", "3900", "0", "255"}},
        TranslateCase{"scaleFromTheData", "dem", {"-ot", "Byte", "-scale"}},
        TranslateCase{"scaleFromANegativeMinimum", "dem", {"-ot", "Byte", "-scale", "-500", "3900"}},
        TranslateCase{
            "exponent", "dem", {"-ot", "Byte", "-scale", "0", "4000", "0", "255", "-exponent", "0.5"}},
        TranslateCase{"scaleOneBand", "rgb", {"-scale_2", "0", "255", "255", "0"}},
        TranslateCase{"srcwin", "rgb", {"-srcwin", "7", "5", "30", "20"}},
        TranslateCase{"srcwinPartlyOutside", "rgb", {"-srcwin", "50", "40", "20", "20"}},
        TranslateCase{"projwin",
                      "rgb",
                      {"-projwin", "500105", "5199895", "500405", "5199705", "-projwin_srs", "EPSG:32633"}},
        TranslateCase{"outsizeHalf", "rgb", {"-outsize", "50%", "50%"}},
        TranslateCase{"outsizeBilinear", "rgb", {"-outsize", "23", "17", "-r", "bilinear"}},
        TranslateCase{
            "outsizeAverageGrey", "dem", {"-ot", "Byte", "-scale", "-outsize", "13", "9", "-r", "average"}},
        TranslateCase{"resolutionCubic", "rgb", {"-tr", "25", "25", "-r", "cubic"}},
        TranslateCase{"expandRgb", "palette", {"-expand", "rgb"}},
        TranslateCase{"expandRgba", "palette", {"-expand", "rgba"}},
        TranslateCase{"expandGray", "palette", {"-expand", "gray"}},
        TranslateCase{
            "assignedGeoreferencing", "rgb", {"-a_srs", "EPSG:4326", "-a_ullr", "10", "50", "11", "49"}},
        TranslateCase{"assignedNodata", "rgb", {"-a_nodata", "57"}},
        TranslateCase{"maskFromABand", "rgb", {"-mask", "2"}},
        TranslateCase{"alphaByColorinterp",
                      "six",
                      {"-b", "1", "-b", "2", "-b", "3", "-b", "4", "-colorinterp_4", "alpha"}},
        TranslateCase{"firstOverview", "overviews", {"-ovr", "0"}},
        TranslateCase{"overviewForTheSize", "overviews", {"-outsize", "16", "12", "-ovr", "AUTO"}},
        TranslateCase{"strictStatsNorat", "rgb", {"-strict", "-stats", "-norat", "-noxmp"}},
        TranslateCase{"windowWithinTheExtent", "rgb", {"-srcwin", "0", "0", "20", "20", "-epo"}}),
    ::testing::PrintToStringParamName());

}  // namespace

namespace {

// What GDAL reads back of the written PNG's auxiliary information (metadata,
// scale, offset, GCPs, coordinate epoch) against GDALTranslate's dataset.
class TranslateMetadata : public TranslateOptions {};

// The derived fixture keeps Source but has its own list of cases, so these do not run through the
// pixel tests. The expectation again comes from a MEM dataset.
TEST_P(TranslateMetadata, PngCarriesGdalTranslatesMetadata) {
  const TranslateCase& c = GetParam();
  const std::string source = Source(c.source);
  const clitest::ToolRun run = Run("-q -of PNG " + Joined(c.options) + source + " out.png");
  ASSERT_EQ(run.status, 0) << run.err;
  const DatasetPtr expected = Translate(source, c.options, "MEM", "");
  ASSERT_TRUE(expected);
  const DatasetPtr written(GDALDataset::Open(Path("out.png").c_str(), GDAL_OF_RASTER));
  ASSERT_TRUE(written);

  // Checks one direction only, in the default metadata domain: each item GDALTranslate sets must
  // be in the PNG with the same value, while additional items there are accepted.
  for (char** item = expected->GetMetadata(); item != nullptr && *item != nullptr; ++item) {
    char* key = nullptr;
    // The key is allocated and must be freed, whereas value points into the item and must not be.
    const char* value = CPLParseNameValue(*item, &key);
    const char* have = written->GetMetadataItem(key);
    EXPECT_STREQ(have, value) << key;
    CPLFree(key);
  }
  // Runs over the expected bands, so an alpha channel added to the PNG is not looked up in a
  // dataset that lacks it.
  for (int b = 1; b <= expected->GetRasterCount(); ++b) {
    EXPECT_EQ(written->GetRasterBand(b)->GetScale(), expected->GetRasterBand(b)->GetScale()) << b;
    EXPECT_EQ(written->GetRasterBand(b)->GetOffset(), expected->GetRasterBand(b)->GetOffset()) << b;
  }
  // Stops before the loop would index past a shorter list. For -nogcp both counts are 0 and the
  // loop does not run.
  ASSERT_EQ(written->GetGCPCount(), expected->GetGCPCount());
  for (int i = 0; i < expected->GetGCPCount(); ++i) {
    const GDAL_GCP &want = expected->GetGCPs()[i], &have = written->GetGCPs()[i];
    EXPECT_EQ(have.dfGCPPixel, want.dfGCPPixel) << i;
    EXPECT_EQ(have.dfGCPLine, want.dfGCPLine) << i;
    EXPECT_EQ(have.dfGCPX, want.dfGCPX) << i;
    EXPECT_EQ(have.dfGCPY, want.dfGCPY) << i;
    EXPECT_EQ(have.dfGCPZ, want.dfGCPZ) << i;
  }
  double want[6], have[6];
  const bool georeferenced = expected->GetGeoTransform(want) == CE_None;
  // Only the presence of a geotransform is compared here; its coefficients are covered by
  // PngEqualsGdalTranslate.
  ASSERT_EQ(written->GetGeoTransform(have) == CE_None, georeferenced);
  const OGRSpatialReference* wantSrs = expected->GetSpatialRef();
  const OGRSpatialReference* haveSrs = written->GetSpatialRef();
  ASSERT_EQ(haveSrs != nullptr, wantSrs != nullptr);
  if (wantSrs != nullptr) {
    // An SRS without a coordinate epoch reports 0, so cases that set none also check that none was
    // added.
    EXPECT_EQ(haveSrs->GetCoordinateEpoch(), wantSrs->GetCoordinateEpoch());
  }
}

// The scale 0.25 and offset -12.5 are exact in binary, which suits the exact comparison above. In
// groundControlPoints the second point carries an optional fifth value, 7.5, which exercises the Z
// check.
INSTANTIATE_TEST_SUITE_P(
    Cases, TranslateMetadata,
    ::testing::Values(
        TranslateCase{"metadataItems", "rgb", {"-mo", "SENSOR=camera2", "-mo", "AREA_OR_POINT=Point"}},
        TranslateCase{"scaleAndOffset", "rgb", {"-a_scale", "0.25", "-a_offset", "-12.5"}},
        TranslateCase{"groundControlPoints",
                      "rgb",
                      {"-gcp", "0", "0", "10", "50", "-gcp", "61", "0", "11", "50", "7.5", "-gcp", "0", "47",
                       "10", "49", "-a_srs", "EPSG:4326"}},
        TranslateCase{"noGroundControlPoints", "gcps", {"-nogcp"}},
        TranslateCase{"groundControlPointsKept", "gcps", {"-srcwin", "0", "0", "30", "20"}},
        TranslateCase{"coordinateEpoch", "rgb", {"-a_srs", "EPSG:9000", "-a_coord_epoch", "2021.3"}}),
    ::testing::PrintToStringParamName());

}  // namespace

namespace {

// -b ... -b mask: the mask band is the alpha of grey or RGB, as GDAL's own PNG
// of the same selection holds it; a JPEG gets it as its .msk.
class MaskBandSelection : public TranslateOptions {
 protected:
  // RGB whose mask is 0 in the left third and 255 elsewhere.
  std::string MaskedSource() {
    const std::string path = MakeTiff("masked.tif", 61, 47, 3, GDT_Byte);
    const DatasetPtr dataset(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_UPDATE));
    // One mask serves the whole dataset, so writing it through band 1 below sets it for the other
    // bands too.
    EXPECT_EQ(dataset->CreateMaskBand(GMF_PER_DATASET), CE_None);
    std::vector<uint8_t> mask(61 * 47);
    // i % 61 is the column: i = 80 is column 19 and masked, i = 81 is column 20 and valid.
    for (size_t i = 0; i < mask.size(); ++i) mask[i] = i % 61 < 20 ? 0 : 255;
    EXPECT_EQ(dataset->GetRasterBand(1)->GetMaskBand()->RasterIO(GF_Write, 0, 0, 61, 47, mask.data(), 61, 47,
                                                                 GDT_Byte, 0, 0),
              CE_None);
    return path;
  }
};

// A plain TEST_F on a fixture with a parameter interface: no parameter is set, so GetParam must
// not be called here.
TEST_F(MaskBandSelection, PngEqualsGdalsPngAndJpegGetsTheMask) {
  const std::string source = MaskedSource();
  const std::vector<std::vector<std::string>> selections = {
      {"-b", "1", "-b", "2", "-b", "3", "-b", "mask"},
      {"-b", "3", "-b", "2", "-b", "1", "-b", "mask,1", "-colorinterp_4", "alpha"},
      {"-b", "2", "-b", "mask"},
  };
  // Each round overwrites gdal.png, out.png and out.jpg. The dataset opened on out.jpg is closed
  // at the end of the round, before the next one writes that file again.
  for (const std::vector<std::string>& options : selections) {
    SCOPED_TRACE(Joined(options));
    ASSERT_TRUE(Translate(source, options, "PNG", Path("gdal.png")));
    const clitest::ToolRun png = Run("-q " + Joined(options) + "masked.tif out.png");
    ASSERT_EQ(png.status, 0) << png.err;
    const testsupport::DecodedImage want =
        testsupport::DecodePng(testsupport::ReadFileBytes(Path("gdal.png")));
    const testsupport::DecodedImage have =
        testsupport::DecodePng(testsupport::ReadFileBytes(Path("out.png")));
    ASSERT_EQ(have.error, "");
    // Colour channels plus alpha: four for the RGB selections, two for the single band with its
    // mask.
    EXPECT_EQ(have.channels, want.channels);
    EXPECT_TRUE(have.pixels == want.pixels);

    const clitest::ToolRun jpeg = Run("-q " + Joined(options) + "masked.tif out.jpg");
    ASSERT_EQ(jpeg.status, 0) << jpeg.err;
    const DatasetPtr written(GDALDataset::Open(Path("out.jpg").c_str(), GDAL_OF_RASTER));
    ASSERT_TRUE(written);
    // The JPEG holds no alpha band, so it has one band fewer than the PNG has channels: 3 or 1.
    EXPECT_EQ(written->GetRasterCount(), want.channels - 1);
    const std::vector<uint8_t> mask = ReadBand(written->GetRasterBand(1)->GetMaskBand());
    size_t differing = 0;
    // Checked against the formula used in MaskedSource, and exactly, since JPEG loss in the
    // colours must not reach the mask.
    for (size_t i = 0; i < mask.size(); ++i) differing += mask[i] != (i % 61 < 20 ? 0 : 255);
    EXPECT_EQ(differing, 0u);
  }
}

}  // namespace
