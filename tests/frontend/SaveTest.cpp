// The save door: a GDAL dataset saved through a plan, and the outcome both
// front ends print.

#include <gdal_priv.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Save.h"
#include "tests/support/Decode.h"
#include "tests/support/TempDir.h"

namespace {

// A small asymmetric raster in memory: every band and corner different.
GDALDataset* MemoryRaster(int bands, GDALDataType type) {
  GDALAllRegister();
  GDALDataset* dataset =
      GetGDALDriverManager()->GetDriverByName("MEM")->Create("", 17, 9, bands, type, nullptr);
  for (int band = 1; band <= bands; ++band) {
    std::vector<uint16_t> values(17 * 9);
    for (size_t i = 0; i < values.size(); ++i)
      values[i] = static_cast<uint16_t>(band * 60 + i % 17 * 5 + i / 17);
    EXPECT_EQ(dataset->GetRasterBand(band)->RasterIO(GF_Write, 0, 0, 17, 9, values.data(), 17, 9, GDT_UInt16,
                                                     0, 0, nullptr),
              CE_None);
  }
  return dataset;
}

SavePlan PlanOf(const std::string& format) {
  SaveOptions options;
  options.format = format;
  SavePlan plan;
  std::vector<std::string> warnings;
  std::string message;
  EXPECT_TRUE(PlanSave(options, "", plan, warnings, message)) << message;
  return plan;
}

TEST(Save, SavesABorrowedDatasetWithItsSideFiles) {
  testsupport::TempDir dir;
  GDALDataset* dataset = MemoryRaster(3, GDT_Byte);
  boost::shared_ptr<tgrid::GriddedDataSource> source = BorrowSource(GDALDataset::ToHandle(dataset), "memory");
  const SaveOutcome outcome = Save(PlanOf("JPEG"), source, "memory", dir.File("out.jpg"), SaveInputs());
  EXPECT_TRUE(outcome.saved) << outcome.message;
  const testsupport::DecodedImage image =
      testsupport::DecodeJpeg(testsupport::ReadFileBytes(dir.File("out.jpg")));
  EXPECT_EQ(image.width, 17);
  EXPECT_EQ(image.height, 9);
  EXPECT_TRUE(testsupport::FileExists(dir.File("out.jpg.aux.xml")));
  source.reset();
  GDALClose(dataset);
}

TEST(Save, RefusesWithTheModulesMessageAndTheHintAndWritesNothing) {
  testsupport::TempDir dir;
  GDALDataset* dataset = MemoryRaster(1, GDT_UInt16);
  boost::shared_ptr<tgrid::GriddedDataSource> source = BorrowSource(GDALDataset::ToHandle(dataset), "dem");
  const SaveOutcome outcome = Save(PlanOf("PNG"), source, "dem", dir.File("out.png"), SaveInputs());
  EXPECT_FALSE(outcome.saved);
  EXPECT_EQ(outcome.message, "Make sure that input or output image data type must be unsigned 8 bit.");
  EXPECT_EQ(outcome.hint,
            "found 1 band of type UInt16; -ot Byte -scale converts the pixels to unsigned 8 bit");
  EXPECT_TRUE(dir.Entries().empty());
  source.reset();
  GDALClose(dataset);
}

TEST(Save, NeverReplacesAnInput) {
  testsupport::TempDir dir;
  GDALDataset* dataset = MemoryRaster(1, GDT_Byte);
  boost::shared_ptr<tgrid::GriddedDataSource> source = BorrowSource(GDALDataset::ToHandle(dataset), "memory");
  ASSERT_TRUE(Save(PlanOf("PNG"), source, "memory", dir.File("in.png"), SaveInputs()).saved);
  const std::vector<uint8_t> before = testsupport::ReadFileBytes(dir.File("in.png"));
  SaveInputs inputs;
  inputs.Add(dir.File("in.png"));
  EXPECT_NE(OutputSetRefusal(inputs, dir.File("in.png")), "");
  const SaveOutcome outcome = Save(PlanOf("PNG"), source, dir.File("in.png"), dir.File("in.png"), inputs);
  EXPECT_FALSE(outcome.saved);
  EXPECT_EQ(outcome.message, OutputSetRefusal(inputs, dir.File("in.png")));
  EXPECT_TRUE(testsupport::ReadFileBytes(dir.File("in.png")) == before);
  source.reset();
  GDALClose(dataset);
}

}  // namespace
