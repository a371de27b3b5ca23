// --no-stats and -co STATISTICS=NO leave the statistics out of the .aux.xml
// and nothing else: GDAL reads back the same georeferencing, metadata and
// band descriptions as from a save with statistics, and the same side files.

#include <gdal_priv.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/CliFixture.h"
#include "tests/support/Decode.h"

namespace {

// What GDAL reads of the file, band metadata without STATISTICS_* items,
// and how many of those there were.
struct ReadBack {
  std::string srs;
  // Sized up front, because GetGeoTransform writes six doubles through the bare pointer it is
  // given.
  std::vector<double> geoTransform = std::vector<double>(6);
  std::vector<std::string> metadata;
  int statistics = 0;
};

ReadBack Read(const std::string& path) {
  ReadBack back;
  GDALDataset* dataset = GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY);
  // ASSERT_NE returns without a value and so cannot be used in a function that returns one. The
  // failure is recorded here, and the next line leaves with an empty result.
  EXPECT_NE(dataset, nullptr) << path;
  if (dataset == nullptr) return back;
  back.srs = dataset->GetProjectionRef();
  dataset->GetGeoTransform(back.geoTransform.data());
  // GDAL's metadata is a null-terminated array of KEY=VALUE strings, and the array pointer itself
  // is null when there are no items, hence both tests.
  for (char** item = dataset->GetMetadata(); item != nullptr && *item != nullptr; ++item)
    back.metadata.push_back(*item);
  for (int band = 1; band <= dataset->GetRasterCount(); ++band) {
    GDALRasterBand* b = dataset->GetRasterBand(band);
    // Descriptions and band items go into the same list with the band number in front, such as "2
    // WAVELENGTH=560". One vector comparison then covers text, band and order.
    back.metadata.push_back(std::to_string(band) + " description " + b->GetDescription());
    for (char** item = b->GetMetadata(); item != nullptr && *item != nullptr; ++item) {
      // Searching backwards from position 0 can match at the start alone, so this tests for a
      // prefix.
      if (std::string(*item).rfind("STATISTICS_", 0) == 0) {
        ++back.statistics;
      } else {
        back.metadata.push_back(std::to_string(band) + " " + *item);
      }
    }
  }
  GDALClose(dataset);
  return back;
}

class NoStatistics : public clitest::CliTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(NoStatistics, LeaveOutTheStatisticsAndNothingElse) {
  const std::string input = MakeTiff("in.tif", 40, 30, 3, GDT_Byte);
  GDALDataset* source = GDALDataset::Open(input.c_str(), GDAL_OF_RASTER | GDAL_OF_UPDATE);
  ASSERT_NE(source, nullptr);
  source->SetMetadataItem("AUTHOR", "survey");
  source->GetRasterBand(2)->SetMetadataItem("WAVELENGTH", "560");
  // Closing writes the two added items out; the tool runs as another process and sees just what is
  // on disk.
  GDALClose(source);
  for (const char* format : {"jpg", "png"}) {
    const std::string with = Path(std::string("with.") + format),
                      without = Path(std::string("without.") + format);
    ASSERT_EQ(Run("-q " + input + " " + with).status, 0);
    const clitest::ToolRun run = Run(std::string("-q ") + GetParam() + " " + input + " " + without);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const ReadBack a = Read(with), b = Read(without);
    // Fifteen is five items for three bands. This count gives the zero below its meaning: if an
    // ordinary save stored no statistics, the options would seem to work without doing anything.
    EXPECT_EQ(a.statistics, 15) << format;
    EXPECT_EQ(b.statistics, 0) << format;
    EXPECT_EQ(b.srs, a.srs) << format;
    EXPECT_EQ(b.geoTransform, a.geoTransform) << format;
    EXPECT_EQ(b.metadata, a.metadata) << format;
    const std::string world = format[0] == 'j' ? "jgw" : "pgw";
    EXPECT_EQ(testsupport::ReadFileBytes(Path("without." + world)),
              testsupport::ReadFileBytes(Path("with." + world)));
    EXPECT_TRUE(testsupport::FileExists(Path("without.prj")));
  }
}

// No name generator is given, so the tests are numbered; the option strings hold spaces and
// dashes, which test names may not.
INSTANTIATE_TEST_SUITE_P(Options, NoStatistics,
                         ::testing::Values("--no-stats", "-co STATISTICS=NO", "-co statistics=off"));

class StatisticsOption : public clitest::CliTest {};

TEST_F(StatisticsOption, TakesYesOrNoOnly) {
  const std::string input = MakeTiff("in.tif", 8, 8, 1, GDT_Byte);
  const clitest::ToolRun run = Run("-co STATISTICS=maybe " + input + " out.jpg");
  // A bad value is a usage error with status 2, and it is found before the output file is created.
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("-co STATISTICS=maybe: the value must be YES or NO"), std::string::npos) << run.err;
  EXPECT_FALSE(testsupport::FileExists(Path("out.jpg")));
}

}  // namespace
