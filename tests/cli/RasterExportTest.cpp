// rasterexport on real rasters, with GDAL making the inputs and reading back the outputs.

#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/Decode.h"

namespace {

struct ToolRun {
  int status = -1;
  std::string output;  // standard output and error together
};

ToolRun RunTool(const std::string& arguments) {
  ToolRun run;
  const std::string command = "bin/rasterexport " + arguments + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

class RasterExport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { GDALAllRegister(); }
  void SetUp() override {
    char pattern[] = "/tmp/cli-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    directory = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(directory); }
  std::string Path(const std::string& name) const { return directory + "/" + name; }

  // A georeferenced GeoTIFF in UTM 33N whose pixels differ in every corner and band.
  std::string MakeTiff(const std::string& name, int width, int height, int bands, GDALDataType type,
                       bool palette = false) {
    const std::string path = Path(name);
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    GDALDataset* dataset = driver->Create(path.c_str(), width, height, bands, type, nullptr);
    const double geoTransform[6] = {500000.0, 10.0, 0.0, 5200000.0, 0.0, -10.0};
    dataset->SetGeoTransform(const_cast<double*>(geoTransform));
    OGRSpatialReference srs;
    srs.importFromEPSG(32633);
    dataset->SetSpatialRef(&srs);
    std::vector<uint8_t> row(width);
    for (int b = 1; b <= bands; ++b) {
      GDALRasterBand* band = dataset->GetRasterBand(b);
      band->SetDescription(("band " + std::to_string(b)).c_str());
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) row[x] = static_cast<uint8_t>((x * 7 + y * 3 * b + 50 * b) & 0xFF);
        EXPECT_EQ(band->RasterIO(GF_Write, 0, y, width, 1, row.data(), width, 1, GDT_Byte, 0, 0), CE_None);
      }
    }
    if (palette) {
      GDALColorTable table;
      GDALColorEntry entry = {10, 20, 30, 255};
      table.SetColorEntry(0, &entry);
      dataset->GetRasterBand(1)->SetColorTable(&table);
    }
    GDALClose(dataset);
    return path;
  }

  std::string directory;
};

TEST_F(RasterExport, JpegAndSideFilesReadBackWithGdal) {
  const std::string input = MakeTiff("in.tif", 45, 30, 3, GDT_Byte);
  const ToolRun run = RunTool("-q " + input + " " + Path("out.jpg"));
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "");

  GDALDataset* out = static_cast<GDALDataset*>(GDALOpen(Path("out.jpg").c_str(), GA_ReadOnly));
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->GetRasterXSize(), 45);
  EXPECT_EQ(out->GetRasterYSize(), 30);
  EXPECT_EQ(out->GetRasterCount(), 3);
  double geoTransform[6];
  ASSERT_EQ(out->GetGeoTransform(geoTransform), CE_None);
  const double expected[6] = {500000.0, 10.0, 0.0, 5200000.0, 0.0, -10.0};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(geoTransform[i], expected[i], 1e-9) << i;
  OGRSpatialReference reference;
  reference.importFromEPSG(32633);
  ASSERT_NE(out->GetSpatialRef(), nullptr);
  EXPECT_TRUE(out->GetSpatialRef()->IsSame(&reference));
  EXPECT_STREQ(out->GetRasterBand(2)->GetDescription(), "band 2");
  GDALClose(out);

  double worldFile[6];
  ASSERT_TRUE(GDALReadWorldFile(Path("out.jpg").c_str(), nullptr, worldFile));
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(worldFile[i], expected[i], 1e-9) << i;
  OGRSpatialReference prj;
  ASSERT_TRUE(testsupport::FileExists(Path("out.prj")));
  const std::vector<uint8_t> bytes = testsupport::ReadFileBytes(Path("out.prj"));
  std::string prjText(bytes.begin(), bytes.end());
  char* lines[] = {prjText.data(), nullptr};
  ASSERT_EQ(prj.importFromESRI(lines), OGRERR_NONE);
  EXPECT_TRUE(prj.IsSame(&reference)) << prjText;
}

TEST_F(RasterExport, PngOfGreyGeoTiffHasAlphaAndWorldFile) {
  const std::string input = MakeTiff("grey.tif", 17, 9, 1, GDT_Byte);
  const ToolRun run = RunTool("-q " + input + " " + Path("out.png"));
  ASSERT_EQ(run.status, 0) << run.output;
  const testsupport::DecodedImage image = testsupport::DecodePng(testsupport::ReadFileBytes(Path("out.png")));
  EXPECT_EQ(image.channels, 2);
  EXPECT_EQ(image.width, 17);
  EXPECT_TRUE(testsupport::FileExists(Path("out.pgw")));
  EXPECT_TRUE(testsupport::FileExists(Path("out.png.aux.xml")));
}

struct Refused {
  const char* name;
  int bands;
  GDALDataType type;
  bool palette;
  const char* message;
};

class RasterExportRefusal : public RasterExport, public ::testing::WithParamInterface<Refused> {};

TEST_P(RasterExportRefusal, ExitsOneWithTheMessage) {
  const Refused& r = GetParam();
  const std::string input = MakeTiff("in.tif", 8, 8, r.bands, r.type, r.palette);
  for (const char* extension : {"jpg", "png"}) {
    if (r.palette && std::string(extension) == "png") continue;  // PNG accepts thematic sources
    const ToolRun run = RunTool("-q " + input + " " + Path(std::string("out.") + extension));
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(run.output, std::string("ERROR: ") + r.message + "\n");
    EXPECT_FALSE(testsupport::FileExists(Path(std::string("out.") + extension)));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RasterExportRefusal,
    ::testing::Values(Refused{"twoBands", 2, GDT_Byte, false,
                              "Please select an input file with only one or three layers."},
                      Refused{"sixteenBit", 1, GDT_UInt16, false,
                              "Make sure that input or output image data type must be unsigned 8 bit."},
                      Refused{"paletted", 1, GDT_Byte, true, "Input image must be athematic"}),
    [](const ::testing::TestParamInfo<Refused>& info) { return info.param.name; });

TEST_F(RasterExport, UsageErrorsExitTwo) {
  for (const char* arguments : {"", "onlyone.tif", "a.tif b.xyz", "-of GIF a.tif b.jpg", "--quality x a b.jpg",
                                "--bogus a.tif b.jpg", "--pref nocolon a.tif b.jpg"}) {
    EXPECT_EQ(RunTool(arguments).status, 2) << arguments;
  }
  EXPECT_EQ(RunTool("--version").status, 0);
  const ToolRun formats = RunTool("--formats");
  EXPECT_EQ(formats.status, 0);
  EXPECT_NE(formats.output.find("Export JPG JPEG"), std::string::npos) << formats.output;
  EXPECT_NE(formats.output.find("Quality"), std::string::npos);
}

TEST_F(RasterExport, MissingInputExitsOne) {
  const ToolRun run = RunTool("-q " + Path("missing.tif") + " " + Path("out.jpg"));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output.rfind("ERROR: ", 0), 0u) << run.output;
}

}  // namespace
