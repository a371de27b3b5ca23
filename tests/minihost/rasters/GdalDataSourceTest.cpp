// The host raster over files GDAL reads.

#include <gdal_priv.h>
#include <gdal_rat.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <array>
#include <boost/make_shared.hpp>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <future>
#include <string>

#include "minihost/base/Utf8.h"
#include "minihost/rasters/GdalDataSource.h"
#include "minihost/rasters/ProjectionForms.h"
#include "tests/support/TempDir.h"

namespace {

// Pixel value of band b at (x, y) in the files these tests write: every corner and band differs.
uint8_t Value(int band, int x, int y) { return static_cast<uint8_t>(band * 100 + y * 10 + x); }

// A GTiff of width × height with the given bands, written by GDAL.
GDALDataset* CreateTiff(const std::string& path, int width, int height, int bands,
                        GDALDataType type = GDT_Byte) {
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
  GDALDataset* dataset = driver->Create(path.c_str(), width, height, bands, type, nullptr);
  for (int band = 0; band < bands; ++band) {
    std::vector<uint8_t> pixels;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) pixels.push_back(Value(band, x, y));
    }
    EXPECT_EQ(dataset->GetRasterBand(band + 1)->RasterIO(GF_Write, 0, 0, width, height, pixels.data(), width,
                                                         height, GDT_Byte, 0, 0, nullptr),
              CE_None);
  }
  return dataset;
}

class GdalDataSource : public ::testing::Test {
 protected:
  void SetUp() override { GDALAllRegister(); }
  std::string Path(const std::string& name) const { return scratch.File(name); }

  testsupport::TempDir scratch;
};

}  // namespace

TEST_F(GdalDataSource, DescribesTheFile) {
  GDALDataset* tiff = CreateTiff(Path("in.tif"), 4, 3, 2);
  // Asymmetric and slightly rotated, so that a swapped or rounded term shows.
  std::array<double, 6> geoTransform = {
      {440720.123456789, 10.000000001, 0.25, 3751320.987654321, -0.125, -9.5}};
  tiff->SetGeoTransform(geoTransform.data());
  OGRSpatialReference srs;
  srs.importFromEPSG(32633);
  tiff->SetSpatialRef(&srs);
  tiff->GetRasterBand(1)->SetDescription("elevation");
  tiff->GetRasterBand(1)->SetNoDataValue(Value(0, 2, 1));
  GDALDefaultRasterAttributeTable rat;
  rat.CreateColumn("Value", GFT_Integer, GFU_MinMax);
  rat.CreateColumn("Name", GFT_String, GFU_Name);
  rat.SetTableType(GRTT_THEMATIC);
  rat.SetRowCount(1);
  rat.SetValue(0, 0, 7);
  rat.SetValue(0, 1, "lake");
  tiff->GetRasterBand(1)->SetDefaultRAT(&rat);
  GDALClose(tiff);

  boost::shared_ptr<minihost::GdalDataSource> source = minihost::GdalDataSource::Open(Path("in.tif"));
  std::vector<std::wstring> names;
  source->GetBandNames(names);
  EXPECT_EQ(names, (std::vector<std::wstring>{L"elevation", L""}))
      << "a band without a description has no name";
  int type = 0;
  source->GetPixelType(type, 0);
  EXPECT_EQ(type, tgrid::PixelTypeU8);
  bool thematic = false;
  source->IsThematic(thematic, 0);
  EXPECT_TRUE(thematic);
  EXPECT_EQ(source->GetBoundary()->GetWidth(), 4);
  EXPECT_EQ(source->GetBoundary()->GetHeight(), 3);

  const minihost::Georeferencing& read = source->GetGeoreferencing();
  EXPECT_TRUE(read.hasGeoTransform);
  EXPECT_EQ(read.geoTransform, geoTransform);
  OGRSpatialReference readSrs;
  ASSERT_EQ(readSrs.importFromWkt(minihost::ProjectionOf(read).ogcWkt.c_str()), OGRERR_NONE);
  EXPECT_TRUE(readSrs.IsSame(&srs));

  const minihost::AttributeTable* table = source->GetAttributeTable();
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->columns.size(), 2u);
  EXPECT_EQ(table->columns[1].name, "Name");
  EXPECT_EQ(table->columns[1].type, minihost::AttributeTable::String);
  EXPECT_EQ(table->columns[1].usage, GFU_Name);
  EXPECT_EQ(table->rows, (std::vector<std::vector<std::string>>{{"7", "lake"}}));

  // An area reaching past the right and bottom edges repeats the last column and row.
  boost::shared_ptr<tpxm::IPixelBlock> block = source->CreatePixelBlock(3, 3, tgrid::PixelTypeU8);
  source->ReadPixelBlock(0, tamsor::raster::GridBoundary(2, 1, 4, 3, nullptr), *block);
  std::vector<unsigned char*> buffers = block->GetBandBuffers();
  ASSERT_EQ(buffers.size(), 2u);
  for (int band = 0; band < 2; ++band) {
    for (int row = 0; row < 3; ++row) {
      for (int column = 0; column < 3; ++column) {
        EXPECT_EQ(buffers[band][row * 3 + column], Value(band, std::min(2 + column, 3), std::min(1 + row, 2)))
            << band << " " << column << "," << row;
      }
    }
  }
  tpxm::PixelBlock mask;
  block->GetMask(&mask);
  const unsigned char* m = mask.GetBandBuffers().at(0);
  // A GeoTIFF's nodata value holds for both bands, and (2, 1) holds it in band 1 only: valid.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(m[i], 255) << i;
}

TEST_F(GdalDataSource, KindsOfFiles) {
  GDALClose(CreateTiff(Path("wide.tif"), 2, 2, 1, GDT_UInt16));
  GDALDataset* paletted = CreateTiff(Path("paletted.tif"), 2, 2, 1);
  GDALColorTable colours;
  GDALColorEntry red = {255, 0, 0, 255};
  colours.SetColorEntry(0, &red);
  paletted->GetRasterBand(1)->SetColorTable(&colours);
  GDALClose(paletted);
  GDALClose(CreateTiff(Path("plain.tif"), 2, 2, 3));

  const struct {
    const char* file;
    int type;
    bool thematic;
    bool georeferenced;
  } cases[] = {{"wide.tif", tgrid::PixelTypeU16, false, false},
               {"paletted.tif", tgrid::PixelTypeU8, true, false},
               {"plain.tif", tgrid::PixelTypeU8, false, false}};
  for (const auto& c : cases) {
    auto source = minihost::GdalDataSource::Open(Path(c.file));
    int type = 0;
    bool thematic = false;
    source->GetPixelType(type, 0);
    source->IsThematic(thematic, 0);
    EXPECT_EQ(type, c.type) << c.file;
    EXPECT_EQ(thematic, c.thematic) << c.file;
    EXPECT_EQ(source->GetGeoreferencing().hasGeoTransform, c.georeferenced) << c.file;
    EXPECT_TRUE(minihost::ProjectionOf(source->GetGeoreferencing()).ogcWkt.empty()) << c.file;
    EXPECT_EQ(source->GetAttributeTable(), nullptr) << c.file;
  }
}

// A GeoTIFF in the CRS of an EPSG code, its band in unit: large enough
// (4 Msamples) for its CRS to be looked up beside the save.
void WriteTiffInCrs(const std::string& path, int epsg, const char* unit) {
  GDALDataset* tiff = CreateTiff(path, 2048, 2048, 1);
  OGRSpatialReference srs;
  srs.importFromEPSG(epsg);
  tiff->SetSpatialRef(&srs);
  tiff->GetRasterBand(1)->SetUnitType(unit);
  GDALClose(tiff);
}

// Holds the projection thread with a lookup of its own until Release.
class ProjectionThreadHold {
 public:
  ProjectionThreadHold() {
    std::shared_future<void> released = release_.get_future().share();
    holder_ = minihost::PendingProjection::Start(
        [released](minihost::ProjectionForms&) {
          released.wait();
          return true;
        },
        nullptr);
  }
  ProjectionThreadHold(const ProjectionThreadHold&) = delete;
  ProjectionThreadHold& operator=(const ProjectionThreadHold&) = delete;
  ~ProjectionThreadHold() { Release(); }
  void Release() {
    if (!released_) release_.set_value();
    released_ = true;
  }

 private:
  std::promise<void> release_;
  bool released_ = false;
  std::shared_ptr<minihost::PendingProjection> holder_;
};

bool SameForms(const minihost::ProjectionForms& a, const minihost::ProjectionForms& b) {
  return a.ogcWkt == b.ogcWkt && a.coordinateEpoch == b.coordinateEpoch && a.parsed == b.parsed &&
         a.esriWkt == b.esriWkt && a.unitsName == b.unitsName && a.name == b.name;
}

// The CRS (and the band units) of a file opened by path are looked up beside
// the save, on a handle of its own: the forms equal those read from the
// dataset itself, and a file replaced before the lookup leaves the CRS of the
// one being read.
TEST_F(GdalDataSource, LooksUpTheCrsOfAFileBeside) {
  WriteTiffInCrs(Path("utm.tif"), 32633, "m");
  WriteTiffInCrs(Path("lambert.tif"), 2154, "ft");
  const auto FormsReadNow = [](const std::string& path) {
    GDALDatasetH dataset = minihost::OpenGdalDataset(path);
    return minihost::ProjectionOf(minihost::GdalDataSource::Adopt(dataset, path)->GetGeoreferencing());
  };
  const minihost::ProjectionForms utm = FormsReadNow(Path("utm.tif"));
  ASSERT_TRUE(utm.parsed);
  EXPECT_NE(utm.esriWkt.find("WGS_1984_UTM_Zone_33N"), std::string::npos) << utm.esriWkt;
  EXPECT_EQ(utm.unitsName, "metre");

  auto source = minihost::GdalDataSource::Open(Path("utm.tif"));
  ASSERT_TRUE(source->GetGeoreferencing().pendingProjection);
  EXPECT_TRUE(SameForms(minihost::ProjectionOf(source->GetGeoreferencing()), utm));
  EXPECT_TRUE(SameForms(minihost::ProjectionOf(source->GetGeoreferencing()), utm)) << "asked twice";
  EXPECT_EQ(source->GetMetadata()->bands.at(0).unitType, "m");

  // The projection thread is held while the file is replaced; the lookup,
  // run once it is released (a job queued after it has ended), finds another
  // file at the path and leaves the CRS to the dataset being read.
  ProjectionThreadHold hold;
  source = minihost::GdalDataSource::Open(Path("utm.tif"));
  ASSERT_EQ(std::rename(Path("lambert.tif").c_str(), Path("utm.tif").c_str()), 0);
  hold.Release();
  std::promise<void> ran;
  auto after = minihost::PendingProjection::Start(
      [&ran](minihost::ProjectionForms&) {
        ran.set_value();
        return true;
      },
      nullptr);
  ran.get_future().wait();
  EXPECT_TRUE(SameForms(minihost::ProjectionOf(source->GetGeoreferencing()), utm));
  EXPECT_EQ(source->GetMetadata()->bands.at(0).unitType, "m");
}

// A save that needs the CRS before the projection thread has reached its
// lookup does not wait behind the lookups queued before: it reads the CRS
// from its own dataset.
TEST_F(GdalDataSource, TakesOverALookupNotStartedYet) {
  WriteTiffInCrs(Path("utm.tif"), 32633, "m");
  ProjectionThreadHold hold;
  auto source = minihost::GdalDataSource::Open(Path("utm.tif"));
  std::future<minihost::ProjectionForms> forms = std::async(
      std::launch::async, [&source] { return minihost::ProjectionOf(source->GetGeoreferencing()); });
  const bool answered = forms.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  hold.Release();
  ASSERT_TRUE(answered) << "the save waited for the held projection thread";
  EXPECT_NE(forms.get().esriWkt.find("WGS_1984_UTM_Zone_33N"), std::string::npos);
}

// A lookup that cannot tell asks the fallback, once; one whose raster went
// away gives no CRS.
TEST(PendingProjection, FallsBackUnlessAbandoned) {
  int asked = 0;
  const auto fallback = [&asked] {
    ++asked;
    return minihost::FormsOfWkt("LOCAL_CS[\"plan\"]", 0);
  };
  auto pending =
      minihost::PendingProjection::Start([](minihost::ProjectionForms&) { return false; }, fallback);
  EXPECT_EQ(pending->Get().ogcWkt, "LOCAL_CS[\"plan\"]");
  EXPECT_EQ(pending->Get().ogcWkt, "LOCAL_CS[\"plan\"]");
  EXPECT_EQ(asked, 1);

  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  auto abandoned = minihost::PendingProjection::Start(
      [released](minihost::ProjectionForms&) {
        released.wait();
        return false;
      },
      fallback);
  abandoned->Abandon();
  release.set_value();
  EXPECT_TRUE(abandoned->Get().ogcWkt.empty());
  EXPECT_EQ(asked, 1);
}

TEST_F(GdalDataSource, TakesAnAlphaBandAsTheMask) {
  GDALDriver* mem = GetGDALDriverManager()->GetDriverByName("MEM");
  GDALDataset* rgba = mem->Create("", 2, 1, 4, GDT_Byte, nullptr);
  const uint8_t alpha[2] = {0, 255};
  for (int band = 1; band <= 4; ++band) {
    const uint8_t pixels[2] = {static_cast<uint8_t>(band), static_cast<uint8_t>(band * 2)};
    ASSERT_EQ(rgba->GetRasterBand(band)->RasterIO(GF_Write, 0, 0, 2, 1,
                                                  const_cast<uint8_t*>(band == 4 ? alpha : pixels), 2, 1,
                                                  GDT_Byte, 0, 0, nullptr),
              CE_None);
  }
  rgba->GetRasterBand(4)->SetColorInterpretation(GCI_AlphaBand);
  GDALClose(GetGDALDriverManager()->GetDriverByName("PNG")->CreateCopy(Path("rgba.png").c_str(), rgba, FALSE,
                                                                       nullptr, nullptr, nullptr));
  GDALClose(rgba);

  auto source = minihost::GdalDataSource::Open(Path("rgba.png"));
  std::vector<std::wstring> names;
  source->GetBandNames(names);
  EXPECT_EQ(names.size(), 3u);
  boost::shared_ptr<tpxm::IPixelBlock> block = source->CreatePixelBlock(2, 1, tgrid::PixelTypeU8);
  source->ReadPixelBlock(0, tamsor::raster::GridBoundary(0, 0, 1, 0, nullptr), *block);
  EXPECT_EQ(block->GetBandBuffers().at(2)[1], 6);
  tpxm::PixelBlock mask;
  block->GetMask(&mask);
  EXPECT_EQ(mask.GetBandBuffers().at(0)[0], 0);
  EXPECT_EQ(mask.GetBandBuffers().at(0)[1], 255);
}

TEST_F(GdalDataSource, OpenFailureRaisesGdalsMessage) {
  try {
    minihost::GdalDataSource::Open(Path("absent.tif"));
    FAIL() << "opened a missing file";
  } catch (const TerrError& e) {
    EXPECT_NE(e.Message().find(L"absent.tif"), std::wstring::npos) << minihost::ToUtf8(e.Message());
  }
}

// Every band's nodata: invalid only where every band holds its own, compared
// before any conversion to the block's type.
TEST_F(GdalDataSource, EveryBandNodataComparesNativeSamples) {
  GDALDataset* tiff = CreateTiff(Path("wide.tif"), 3, 1, 2, GDT_UInt16);
  const uint16_t samples[2][3] = {{300, 255, 300}, {300, 255, 7}};
  for (int band = 1; band <= 2; ++band) {
    ASSERT_EQ(
        tiff->GetRasterBand(band)->RasterIO(GF_Write, 0, 0, 3, 1, const_cast<uint16_t*>(samples[band - 1]), 3,
                                            1, GDT_UInt16, 0, 0, nullptr),
        CE_None);
  }
  GDALDataset* vrt = GetGDALDriverManager()->GetDriverByName("VRT")->CreateCopy(
      Path("nodata.vrt").c_str(), tiff, FALSE, nullptr, nullptr, nullptr);
  ASSERT_NE(vrt, nullptr);
  vrt->GetRasterBand(1)->SetNoDataValue(300);
  vrt->GetRasterBand(2)->SetNoDataValue(300);
  GDALClose(vrt);
  GDALClose(tiff);

  auto source = minihost::GdalDataSource::Open(Path("nodata.vrt"));
  int type = 0;
  source->GetPixelType(type, 0);
  EXPECT_EQ(type, tgrid::PixelTypeU16);
  for (int blockType : {tgrid::PixelTypeU16, tgrid::PixelTypeU8}) {
    boost::shared_ptr<tpxm::IPixelBlock> block = source->CreatePixelBlock(3, 1, blockType);
    source->ReadPixelBlock(0, tamsor::raster::GridBoundary(0, 0, 2, 0, nullptr), *block);
    tpxm::PixelBlock mask;
    block->GetMask(&mask);
    const unsigned char* m = mask.GetBandBuffers().at(0);
    EXPECT_EQ(std::vector<int>(m, m + 3), (std::vector<int>{0, 255, 255}))
        << "block type " << blockType << ": 300 converts to 255 in 8 bits, but 255 is no nodata";
  }
}

// The whole-row reads of a raster with invalid pixels note its validity: once
// every row has been read, the record gives back what the reads' masks held,
// whether it came from nodata or from an alpha band.
TEST_F(GdalDataSource, WholeRowReadsNoteTheValidity) {
  GDALDataset* nodata = CreateTiff(Path("nodata.tif"), 5, 7, 3);
  for (int band = 1; band <= 3; ++band) nodata->GetRasterBand(band)->SetNoDataValue(Value(band - 1, 2, 3));
  GDALClose(nodata);
  GDALDataset* alpha = CreateTiff(Path("alpha.tif"), 5, 7, 4);
  alpha->GetRasterBand(4)->SetColorInterpretation(GCI_AlphaBand);
  GDALClose(alpha);
  for (const char* file : {"nodata.tif", "alpha.tif"}) {
    auto source = minihost::GdalDataSource::Open(Path(file));
    ASSERT_TRUE(source->MayHaveInvalidPixels()) << file;
    std::vector<unsigned char> seen(5 * 7), read;
    EXPECT_FALSE(source->KnowsValidity()) << file;
    for (long first = 0; first < 7; first += 3) {
      const long rows = std::min(3L, 7 - first);
      boost::shared_ptr<tpxm::IPixelBlock> block = source->CreatePixelBlock(5, rows, tgrid::PixelTypeU8);
      source->ReadPixelBlock(0, tamsor::raster::GridBoundary(0, first, 4, first + rows - 1, nullptr), *block);
      tpxm::PixelBlock mask;
      block->GetMask(&mask);
      const unsigned char* m = mask.GetBandBuffers().at(0);
      for (long i = 0; i < 5 * rows; ++i) read.push_back(m[i] != 0 ? 255 : 0);
    }
    ASSERT_TRUE(source->KnowsValidity()) << file;
    ASSERT_TRUE(source->ReadValidity(0, 7, seen.data())) << file;
    EXPECT_EQ(seen, read) << file;
  }
}

// An 8-bit band meets only an integral nodata value in its range: 7.5, 263
// (7 + 256), -249 and NaN make no pixel invalid.
TEST_F(GdalDataSource, ByteNodataMatchesOnlyItsOwnInteger) {
  GDALDataset* tiff = CreateTiff(Path("bytes.tif"), 3, 1, 2);
  const uint8_t samples[2][3] = {{7, 7, 8}, {7, 9, 7}};
  for (int band = 1; band <= 2; ++band) {
    ASSERT_EQ(
        tiff->GetRasterBand(band)->RasterIO(GF_Write, 0, 0, 3, 1, const_cast<uint8_t*>(samples[band - 1]), 3,
                                            1, GDT_Byte, 0, 0, nullptr),
        CE_None);
  }
  GDALClose(tiff);
  const struct {
    double nodata;
    std::vector<int> mask;
  } cases[] = {{7, {0, 255, 255}},
               {7.5, {255, 255, 255}},
               {263, {255, 255, 255}},
               {-249, {255, 255, 255}},
               {std::nan(""), {255, 255, 255}}};
  for (const auto& c : cases) {
    GDALDataset* bytes = GDALDataset::Open(Path("bytes.tif").c_str(), GDAL_OF_RASTER);
    GDALDataset* vrt = GetGDALDriverManager()->GetDriverByName("VRT")->CreateCopy(
        Path("nodata.vrt").c_str(), bytes, FALSE, nullptr, nullptr, nullptr);
    ASSERT_NE(vrt, nullptr);
    for (int band = 1; band <= 2; ++band) vrt->GetRasterBand(band)->SetNoDataValue(c.nodata);
    GDALClose(vrt);
    GDALClose(bytes);
    auto source = minihost::GdalDataSource::Open(Path("nodata.vrt"));
    boost::shared_ptr<tpxm::IPixelBlock> block = source->CreatePixelBlock(3, 1, tgrid::PixelTypeU8);
    source->ReadPixelBlock(0, tamsor::raster::GridBoundary(0, 0, 2, 0, nullptr), *block);
    tpxm::PixelBlock mask;
    block->GetMask(&mask);
    const unsigned char* m = mask.GetBandBuffers().at(0);
    EXPECT_EQ(std::vector<int>(m, m + 3), c.mask) << "nodata " << c.nodata;
  }
}

TEST_F(GdalDataSource, PixelTypeHoldsEveryBand) {
  const char* const signedBytes[] = {"PIXELTYPE=SIGNEDBYTE", nullptr};
  GDALClose(GetGDALDriverManager()->GetDriverByName("GTiff")->Create(
      Path("signed.tif").c_str(), 2, 2, 1, GDT_Byte, const_cast<char**>(signedBytes)));
  GDALClose(CreateTiff(Path("bytes.tif"), 2, 2, 1));
  std::string vrt = "<VRTDataset rasterXSize=\"2\" rasterYSize=\"2\">";
  for (const char* type : {"Byte", "Float32", "Byte"}) {
    vrt += std::string("<VRTRasterBand dataType=\"") + type +
           "\"><SimpleSource><SourceFilename relativeToVRT=\"1\">bytes.tif</SourceFilename>"
           "<SourceBand>1</SourceBand></SimpleSource></VRTRasterBand>";
  }
  vrt += "</VRTDataset>";
  FILE* file = std::fopen(Path("mixed.vrt").c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs(vrt.c_str(), file);
  std::fclose(file);

  const struct {
    const char* file;
    int type;
  } cases[] = {{"signed.tif", tgrid::PixelTypeS8},
               {"mixed.vrt", tgrid::PixelTypeF32},
               {"bytes.tif", tgrid::PixelTypeU8}};
  for (const auto& c : cases) {
    int type = 0;
    minihost::GdalDataSource::Open(Path(c.file))->GetPixelType(type, 0);
    EXPECT_EQ(type, c.type) << c.file;
  }
}

// The ESRI form is kept exactly when GDAL reads it back, whether that is
// checked by reading it or known for a plain CRS: projected and geographic
// ones, a geocentric one (no ESRI form), a compound one, a local one.
TEST(ProjectionForms, KeepsTheEsriFormExactlyWhenGdalReadsItBack) {
  const char* const definitions[] = {
      "EPSG:4326", "EPSG:32633", "EPSG:3857", "EPSG:2154",  "EPSG:27700",
      "EPSG:4978", "EPSG:7405",  "EPSG:4258", "ESRI:54030", "LOCAL_CS[\"plan\",UNIT[\"metre\",1]]"};
  for (const char* definition : definitions) {
    OGRSpatialReference srs;
    ASSERT_EQ(srs.SetFromUserInput(definition), OGRERR_NONE) << definition;
    char* wkt = nullptr;
    ASSERT_EQ(srs.exportToWkt(&wkt), OGRERR_NONE) << definition;
    const minihost::ProjectionForms forms = minihost::FormsOfWkt(wkt, 0);
    CPLFree(wkt);
    ASSERT_TRUE(forms.parsed) << definition;
    OGRSpatialReference parsed;
    ASSERT_EQ(parsed.importFromWkt(forms.ogcWkt.c_str()), OGRERR_NONE);
    char* esri = nullptr;
    const char* const options[] = {"FORMAT=WKT1_ESRI", nullptr};
    CPLPushErrorHandler(CPLQuietErrorHandler);
    std::string expected;
    if (parsed.exportToWkt(&esri, options) == OGRERR_NONE && esri != nullptr) {
      char* lines[] = {esri, nullptr};
      OGRSpatialReference back;
      if (back.importFromESRI(lines) == OGRERR_NONE) expected = esri;
    }
    CPLPopErrorHandler();
    CPLFree(esri);
    EXPECT_EQ(forms.esriWkt, expected) << definition;
  }
}
