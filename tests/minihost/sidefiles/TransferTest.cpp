// The auxiliary information of a save, stored through a layer stack and read
// back by GDAL from the .aux.xml.

#include <gdal_priv.h>
#include <gdal_rat.h>
#include <ogr_spatialref.h>

#include <boost/make_shared.hpp>
#include <cmath>
#include <fstream>
#include <limits>

#include "host/LayerStack.h"
#include "minihost/base/Utf8.h"
#include "minihost/rasters/MemoryDataSource.h"
#include "minihost/testing/AuxControl.h"
#include "tests/minihost/sidefiles/SideFixture.h"

namespace {

using TSTK = tamsor::raster::CreatableGridCoverageFormatTSTK;

struct Statistics {
  double minimum, maximum, mean, stdDev;
};

// Population statistics of a band over the pixels whose mask is 255.
Statistics Expected(const minihost::MemoryDataSource& source, int band) {
  const std::vector<uint8_t>& pixels = source.Band(band);
  const std::vector<uint8_t>& mask = source.Mask();
  double minimum = 255, maximum = 0, sum = 0, count = 0;
  for (size_t i = 0; i < pixels.size(); ++i) {
    if (!mask.empty() && mask[i] == 0) continue;
    minimum = std::min(minimum, double(pixels[i]));
    maximum = std::max(maximum, double(pixels[i]));
    sum += pixels[i];
    ++count;
  }
  const double mean = sum / count;
  double squares = 0;
  for (size_t i = 0; i < pixels.size(); ++i) {
    if (mask.empty() || mask[i] != 0) squares += (pixels[i] - mean) * (pixels[i] - mean);
  }
  return {minimum, maximum, mean, std::sqrt(squares / count)};
}

// Runs the auxiliary step of a save over the dataset at path, as the drivers do.
void StoreAuxiliaryInformation(const boost::shared_ptr<tgrid::GriddedDataSource>& source,
                               const std::wstring& path) {
  Report report;
  TstrStringListP names = tstk_LayerGetNames(path.c_str(), tint_GetInit(report.Handle()), report.Handle());
  ASSERT_FALSE(report.Pending());
  TstkLayerStackH stack = tstk_LayerStackOpen(names, tint_GetInit(report.Handle()), report.Handle(), 0);
  ASSERT_FALSE(report.Pending()) << minihost::ToUtf8(report.Message());
  TSTK::TransferGeoreferencing(source, stack);
  TSTK::TransferStatisticsAndPyramids(source, stack, {{TSTK::PN_COMPUTEPYRAMIDS, false}});
  TSTK::TransferAttributeTables(source, stack);
  TSTK::TransferNonStandardObjects(source, stack);
  tstk_LayerStackClose(stack, report.Handle());
  ASSERT_FALSE(report.Pending()) << minihost::ToUtf8(report.Message());
  TSTK::TransferBandNaming(source, names);
  tstr_StringListDelete(names, report.Handle());
}

struct GdalFile {
  explicit GdalFile(const std::string& path) : dataset(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER)) {}
  ~GdalFile() { GDALClose(dataset); }
  GDALDataset* dataset;
};

}  // namespace

TEST_F(SideFilesTest, GdalReadsBackEverythingTransferred) {
  const long width = 7, height = 5;
  WritePngWithGdal(Path("out.png"), width, height, 3);
  auto source = boost::make_shared<minihost::MemoryDataSource>(width, height, 3);
  for (int band = 0; band < 3; ++band) {
    for (long y = 0; y < height; ++y) {
      for (long x = 0; x < width; ++x)
        source->SetPixel(band, x, y, static_cast<uint8_t>(band * 40 + x * 7 + y * y));
    }
  }
  std::vector<uint8_t> mask(width * height, 255);
  mask[0] = 0;                   // upper-left corner masked
  mask[width * height - 1] = 0;  // and the lower-right one
  mask[width + 3] = 128;         // partly transparent counts as valid (not 0)
  source->SetMask(mask);
  source->SetPixel(0, 0, 0, 250);  // a masked extreme that must not count
  source->SetBandNames({L"Red <&> \"one\"", L"Grün", L"Blue"});
  source->SetGeoreferencing(Utm33Georeferencing());
  source->SetStripLayout(2, 0);
  minihost::AttributeTable table;
  table.columns = {{"Value", minihost::AttributeTable::Integer, GFU_MinMax},
                   {"Area", minihost::AttributeTable::Real, GFU_Generic},
                   {"Class", minihost::AttributeTable::String, GFU_Name}};
  table.rows = {{"1", "0.5", "water & <ice>"}, {"2", "12.25", "forest"}};
  source->SetAttributeTable(table);

  StoreAuxiliaryInformation(source, WidePath("out.png"));

  const std::string aux = ReadText(Path("out.png.aux.xml"));
  EXPECT_EQ(aux.rfind("<PAMDataset>", 0), 0u) << "no XML declaration: " << aux;
  // Strips of at most two rows cover the image top to bottom.
  long nextRow = 0;
  for (const auto& area : source->ReadAreas()) {
    EXPECT_EQ(area.FirstRow(), nextRow);
    EXPECT_LE(area.LastRow() - area.FirstRow() + 1, 2);
    nextRow = area.LastRow() + 1;
  }
  EXPECT_EQ(nextRow, height);

  GdalFile file(Path("out.png"));
  ASSERT_NE(file.dataset, nullptr);
  OGRSpatialReference want;
  want.importFromEPSG(32633);
  ASSERT_NE(file.dataset->GetSpatialRef(), nullptr);
  EXPECT_TRUE(file.dataset->GetSpatialRef()->IsSame(&want));
  double gt[6];
  ASSERT_EQ(file.dataset->GetGeoTransform(gt), CE_None);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(gt[i], Utm33Georeferencing().geoTransform[i]) << i;

  const char* descriptions[] = {"Red <&> \"one\"", "Grün", "Blue"};
  for (int band = 0; band < 3; ++band) {
    GDALRasterBand* b = file.dataset->GetRasterBand(band + 1);
    EXPECT_STREQ(b->GetDescription(), descriptions[band]);
    Statistics got{};
    ASSERT_EQ(b->GetStatistics(FALSE, FALSE, &got.minimum, &got.maximum, &got.mean, &got.stdDev), CE_None);
    const Statistics expected = Expected(*source, band);
    EXPECT_EQ(got.minimum, expected.minimum) << band;
    EXPECT_EQ(got.maximum, expected.maximum) << band;
    EXPECT_NEAR(got.mean, expected.mean, 1e-12) << band;
    EXPECT_NEAR(got.stdDev, expected.stdDev, 1e-12) << band;
    EXPECT_NEAR(CPLAtof(b->GetMetadataItem("STATISTICS_VALID_PERCENT")), 100.0 * 33 / 35, 1e-12);
  }

  GDALRasterAttributeTable* rat = file.dataset->GetRasterBand(1)->GetDefaultRAT();
  ASSERT_NE(rat, nullptr);
  EXPECT_EQ(rat->GetTableType(), GRTT_THEMATIC);
  ASSERT_EQ(rat->GetColumnCount(), 3);
  ASSERT_EQ(rat->GetRowCount(), 2);
  EXPECT_STREQ(rat->GetNameOfCol(2), "Class");
  EXPECT_EQ(rat->GetTypeOfCol(0), GFT_Integer);
  EXPECT_EQ(rat->GetTypeOfCol(1), GFT_Real);
  EXPECT_EQ(rat->GetUsageOfCol(2), GFU_Name);
  EXPECT_EQ(rat->GetValueAsInt(1, 0), 2);
  EXPECT_EQ(rat->GetValueAsDouble(1, 1), 12.25);
  EXPECT_STREQ(rat->GetValueAsString(0, 2), "water & <ice>");
}

TEST_F(SideFilesTest, AFullyMaskedBandHasOnlyItsValidPercent) {
  WritePngWithGdal(Path("out.png"), 3, 3, 1);
  auto source = boost::make_shared<minihost::MemoryDataSource>(3, 3, 1);
  source->SetMask(std::vector<uint8_t>(9, 0));
  StoreAuxiliaryInformation(source, WidePath("out.png"));

  GdalFile file(Path("out.png"));
  GDALRasterBand* band = file.dataset->GetRasterBand(1);
  EXPECT_STREQ(band->GetMetadataItem("STATISTICS_VALID_PERCENT"), "0");
  EXPECT_EQ(band->GetMetadataItem("STATISTICS_MEAN"), nullptr);
  double minimum, maximum, mean, stdDev;
  CPLPushErrorHandler(CPLQuietErrorHandler);
  EXPECT_NE(band->GetStatistics(FALSE, FALSE, &minimum, &maximum, &mean, &stdDev), CE_None);
  CPLPopErrorHandler();
  EXPECT_EQ(file.dataset->GetSpatialRef(), nullptr);
  EXPECT_EQ(band->GetDefaultRAT(), nullptr);
}

TEST_F(SideFilesTest, StatisticsHonourThePyramidKey) {
  WritePngWithGdal(Path("out.png"), 2, 2, 1);
  auto source = boost::make_shared<minihost::MemoryDataSource>(2, 2, 1);
  Report report;
  TstrStringListP names =
      tstk_LayerGetNames(WidePath("out.png").c_str(), tint_GetInit(report.Handle()), report.Handle());
  TstkLayerStackH stack = tstk_LayerStackOpen(names, tint_GetInit(report.Handle()), report.Handle(), 0);
  EXPECT_THROW(TSTK::TransferStatisticsAndPyramids(source, stack, {{TSTK::PN_COMPUTEPYRAMIDS, true}}),
               TerrError);
  EXPECT_THROW(TSTK::TransferStatisticsAndPyramids(source, stack, {{TSTK::PN_COMPUTEPYRAMIDS, 0}}),
               TerrError);
  EXPECT_NO_THROW(TSTK::TransferStatisticsAndPyramids(source, stack, {}));
  const tamsor::raster::ParameterMap last = minihost::LastStatisticsParameters();
  EXPECT_TRUE(last.empty());
  EXPECT_THROW(TSTK::TransferGeoreferencing(nullptr, stack), TerrError);
  EXPECT_THROW(TSTK::TransferGeoreferencing(source, nullptr), TerrError);
  tstk_LayerStackStructureDelete(stack, report.Handle());
  tstr_StringListDelete(names, report.Handle());
}

TEST_F(SideFilesTest, BandNamingKeepsWhatTheAuxFileHolds) {
  WritePngWithGdal(Path("out.png"), 2, 2, 2);
  {
    std::ofstream old(Path("out.png.aux.xml"));
    old << "<PAMDataset><PAMRasterBand band=\"2\"><Description>old</Description><Metadata>"
           "<MDI key=\"KEEP\">yes</MDI></Metadata></PAMRasterBand></PAMDataset>";
  }
  auto source = boost::make_shared<minihost::MemoryDataSource>(2, 2, 2);
  source->SetBandNames({L"first", L"second"});
  Report report;
  TstrStringListP names =
      tstk_LayerGetNames(WidePath("out.png").c_str(), tint_GetInit(report.Handle()), report.Handle());
  TSTK::TransferBandNaming(source, names);
  tstr_StringListDelete(names, report.Handle());

  GdalFile file(Path("out.png"));
  EXPECT_STREQ(file.dataset->GetRasterBand(1)->GetDescription(), "first");
  EXPECT_STREQ(file.dataset->GetRasterBand(2)->GetDescription(), "second");
  EXPECT_STREQ(file.dataset->GetRasterBand(2)->GetMetadataItem("KEEP"), "yes");
}
