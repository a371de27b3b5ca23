// Projection records and projection files, read back by OGR.

#include <ogr_spatialref.h>

#include <boost/make_shared.hpp>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "host/Georeferencing.h"
#include "minihost/testing/FileFaults.h"
#include "tests/minihost/sidefiles/SideFixture.h"

namespace {

void Extract(const std::string& wkt, Extracted& out) {
  minihost::Georeferencing georeferencing = Utm33Georeferencing();
  georeferencing.projectionWkt = wkt;
  auto boundary = boost::make_shared<minihost::MiniBoundary>(
      4, 4, boost::make_shared<minihost::MiniMapCRS>(georeferencing));
  tamsor::raster::BoundaryUtils::ExtractGeoreferencing(boundary, nullptr, out.transform, out.projection,
                                                       out.units, out.mapInfo);
}

}  // namespace

TEST_F(SideFilesTest, ProjectionFileIsOneLineOfEsriWktThatOgrReadsBack) {
  Extracted extracted;
  Extract(Utm33Wkt(), extracted);
  ASSERT_NE(extracted.projection, nullptr);
  ASSERT_NE(extracted.mapInfo.text, nullptr);
  EXPECT_EQ(std::wstring(extracted.units.Get()), L"metre");
  EXPECT_EQ(std::wstring(extracted.mapInfo.units), L"metre");
  EXPECT_EQ(std::wstring(extracted.mapInfo.projectionName), L"WGS 84 / UTM zone 33N");

  writePrjFile(WidePath("out.prj"), extracted.projection, ttxt::widen(extracted.mapInfo.text), 0);
  const std::string text = ReadText(Path("out.prj"));
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_EQ(text.rfind("PROJCS[\"WGS_1984_UTM_Zone_33N\"", 0), 0u) << text;

  OGRSpatialReference read, want;
  const char* lines[] = {text.c_str(), nullptr};
  ASSERT_EQ(read.importFromESRI(const_cast<char**>(lines)), OGRERR_NONE);
  want.importFromEPSG(32633);
  EXPECT_TRUE(read.IsSame(&want)) << text;
  EXPECT_FALSE(HasHiddenEntries(directory));
}

TEST_F(SideFilesTest, NoProjectionWithoutUsableWkt) {
  for (const char* wkt : {"", "NOT A WKT"}) {
    Extracted extracted;
    Extract(wkt, extracted);
    EXPECT_EQ(extracted.projection, nullptr) << wkt;
    EXPECT_EQ(extracted.mapInfo.text, nullptr);
    EXPECT_TRUE(extracted.units.IsEmpty());
    EXPECT_NE(extracted.transform.Get(), nullptr) << "the geotransform does not depend on the projection";
  }
}

TEST_F(SideFilesTest, ProjectionFileFailureRaisesAndKeepsTheOldFile) {
  Extracted extracted;
  Extract(Utm33Wkt(), extracted);
  ASSERT_NE(extracted.projection, nullptr);
  EXPECT_THROW(writePrjFile(WidePath("missing/out.prj"), extracted.projection, L"PROJCS[]", 0), TerrError);
  // A coordinate system without an ESRI form (a geocentric one) gets no projection file.
  EXPECT_NO_THROW(writePrjFile(WidePath("out.prj"), nullptr, L"", 0));
  EXPECT_FALSE(Exists(Path("out.prj")));

  // A failing write leaves what was there before, and no temporary file.
  {
    std::ofstream old(Path("out.prj"));
    old << "OLD";
  }
  minihost::InjectWriteFault(0, ENOSPC);
  EXPECT_THROW(writePrjFile(WidePath("out.prj"), extracted.projection, L"PROJCS[]", 0), TerrError);
  minihost::ClearFileFaults();
  EXPECT_EQ(ReadText(Path("out.prj")), "OLD");
  EXPECT_FALSE(HasHiddenEntries(directory));
}
