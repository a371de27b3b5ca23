// IPPImage::TransferGeoreferencingToWorldAndPRJFiles: which side files a
// written image gets, read back by GDAL and OGR.

#include <gdal.h>
#include <ogr_spatialref.h>

#include <boost/make_shared.hpp>
#include <cerrno>
#include <filesystem>

#include "minihost/base/ProgressMeters.h"
#include "minihost/rasters/MemoryDataSource.h"
#include "minihost/testing/FileFaults.h"
#include "tests/minihost/sidefiles/SideFixture.h"
#include "writers/IPPImage.h"

namespace {

// A writer whose image is already on disk.
class WrittenImage : public IPPImage {
 public:
  // The data source is taken by non-const reference, as the base class wants it, so callers need a
  // named pointer of exactly this type.
  WrittenImage(boost::shared_ptr<tgrid::GriddedDataSource>& dataSource, const wchar_t* outputPath)
      : IPPImage(dataSource, outputPath, 75, boost::make_shared<minihost::SilentMeter>()) {}
  // Reports success without creating a file, so the side files are all that a transfer adds to the
  // directory.
  bool WriteImage() override { return true; }
};

// The order of directory_iterator is unspecified; sorting makes the list comparable with the
// expected one.
std::vector<std::string> Files(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

class WriterSideFilesTest : public SideFilesTest {
 protected:
  // Runs the transfer for out.jpg from a 4 × 3 source with georeferencing.
  void Transfer(const minihost::Georeferencing& georeferencing, bool writePrj) {
    auto memory = boost::make_shared<minihost::MemoryDataSource>(4, 3, 1);
    memory->SetGeoreferencing(georeferencing);
    boost::shared_ptr<tgrid::GriddedDataSource> source = memory;
    // The path lives in a member, so the pointer handed to the writer outlasts the writer.
    image = WidePath("out.jpg");
    WrittenImage writer(source, image.c_str());
    writer.TransferGeoreferencingToWorldAndPRJFiles(writePrj);
  }

  std::wstring image;
};

TEST_F(WriterSideFilesTest, WritesTheSideFilesThatApply) {
  minihost::Georeferencing noProjection = Utm33Georeferencing();
  noProjection.projectionWkt.clear();
  // The projection is still present here, yet no file is expected: without a world file there is
  // no projection file either.
  minihost::Georeferencing noGeotransform = Utm33Georeferencing();
  noGeotransform.hasGeoTransform = false;
  const struct {
    const char* what;
    minihost::Georeferencing georeferencing;
    bool writePrj;
    std::vector<std::string> files;
  } cases[] = {
      {"both", Utm33Georeferencing(), true, {"out.jgw", "out.prj"}},
      {"world file only when not asked for the projection", Utm33Georeferencing(), false, {"out.jgw"}},
      {"world file only without a projection", noProjection, true, {"out.jgw"}},
      {"nothing without an affine georeferencing", noGeotransform, true, {}},
  };
  for (const auto& c : cases) {
    Transfer(c.georeferencing, c.writePrj);
    EXPECT_EQ(Files(directory), c.files) << c.what;
    // The cases share one directory, so it is emptied before the next one. Files returns a
    // finished list, which removal does not disturb.
    for (const std::string& file : Files(directory)) std::filesystem::remove(Path(file));
  }
}

TEST_F(WriterSideFilesTest, GdalAndOgrReadTheSideFilesBack) {
  Transfer(Utm33Georeferencing(), true);
  double gt[6];
  ASSERT_TRUE(GDALReadWorldFile(Path("out.jpg").c_str(), nullptr, gt));
  const auto& want = Utm33Georeferencing().geoTransform;
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(gt[i], want[i], 1e-9 * std::max(1.0, std::abs(want[i]))) << i;

  OGRSpatialReference prj, utm33;
  ASSERT_EQ(prj.SetFromUserInput(Path("out.prj").c_str()), OGRERR_NONE);
  // EPSG 32633 is WGS 84 / UTM zone 33N. IsSame compares the meaning of the two systems, so the
  // wording of the WKT in the file is free to differ.
  utm33.importFromEPSG(32633);
  EXPECT_TRUE(prj.IsSame(&utm33));
}

TEST_F(WriterSideFilesTest, HostFailuresLeaveAsTheHostsException) {
  // With 0 the first write fails, which is the world file's; with 1, further down, that write
  // passes and the projection file's fails.
  minihost::InjectWriteFault(0, ENOSPC);
  try {
    Transfer(Utm33Georeferencing(), true);
    FAIL() << "the world file could not be written";
  } catch (const TerrError& e) {
    EXPECT_EQ(e.File(), "IPPImage");
    EXPECT_EQ(e.Function(), "IPPImage::TransferGeoreferencingToWorldAndPRJFiles");
  }
  EXPECT_FALSE(Exists(Path("out.jgw")));
  EXPECT_FALSE(Exists(Path("out.prj"))) << "nothing follows a failed world file";

  minihost::InjectWriteFault(1, ENOSPC);
  // EXPECT_THROW lets the test run on, so the fault is cleared and does not reach later tests.
  EXPECT_THROW(Transfer(Utm33Georeferencing(), true), TerrError);
  minihost::ClearFileFaults();
  // A world file that was completed stays in place when the projection file fails; nothing is
  // rolled back.
  EXPECT_TRUE(Exists(Path("out.jgw")));
}
