/*
 * Gives each end-to-end save a known starting state and supplies the sources to save. SetUp
 * installs one recording meter that the test can inspect afterwards, and both SetUp and TearDown
 * clear the preferences and injected faults, which are shared by the whole process and would
 * otherwise reach the next test. The two static helpers build a patterned image and its
 * georeferencing.
 */
#include "SaveFixture.h"


#include <algorithm>
#include <cstdlib>

void SaveFixture::SetUp() {
  meter = boost::make_shared<minihost::RecordingMeter>();
  boost::shared_ptr<minihost::RecordingMeter> shared = meter;
  // The same meter is handed out on every request, so the events of several saves in one test
  // collect in one list.
  minihost::SetProgressMeterCreator([shared] { return shared; });
  minihost::ClearPreferences();
  minihost::ClearFileFaults();
}

void SaveFixture::TearDown() {
  minihost::SetProgressMeterCreator(nullptr);
  minihost::ClearPreferences();
  minihost::ClearFileFaults();
}

boost::shared_ptr<minihost::MemoryDataSource> SaveFixture::Asymmetric(long width, long height, int bands) {
  auto source = boost::make_shared<minihost::MemoryDataSource>(width, height, bands);
  // Band 0 has the corners 0, 95, 159 and 255 in an 8 by 24 image: the far right is 3 * 255 / 8
  // and the bottom 5 * 255 / 8. Other bands use other slopes and an offset, wrapping modulo 256.
  // The maximum with 1 avoids a division by zero for a side of one pixel.
  for (int b = 0; b < bands; ++b)
    for (long y = 0; y < height; ++y)
      for (long x = 0; x < width; ++x)
        source->SetPixel(b, x, y,
                         static_cast<uint8_t>((x * (3 + b) * 255 / std::max(1L, width - 1) +
                                               y * (5 + 2 * b) * 255 / std::max(1L, height - 1)) / (8 + b) +
                                              40 * b));
  return source;
}

minihost::Georeferencing SaveFixture::Utm33() {
  minihost::Georeferencing g;
  g.hasGeoTransform = true;
  // In GDAL's order: left edge, pixel width, rotation, top edge, rotation, pixel height. The
  // height is negative because rows run from north to south.
  g.geoTransform = {{500000.0, 10.0, 0.0, 5200000.0, 0.0, -10.0}};
  g.projectionWkt =
      "PROJCS[\"WGS 84 / UTM zone 33N\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,"
      "298.257223563,AUTHORITY[\"EPSG\",\"7030\"]],AUTHORITY[\"EPSG\",\"6326\"]],PRIMEM[\"Greenwich\",0,"
      "AUTHORITY[\"EPSG\",\"8901\"]],UNIT[\"degree\",0.0174532925199433,AUTHORITY[\"EPSG\",\"9122\"]],"
      "AUTHORITY[\"EPSG\",\"4326\"]],PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"latitude_of_origin\",0],"
      "PARAMETER[\"central_meridian\",15],PARAMETER[\"scale_factor\",0.9996],PARAMETER[\"false_easting\","
      "500000],PARAMETER[\"false_northing\",0],UNIT[\"metre\",1,AUTHORITY[\"EPSG\",\"9001\"]],AXIS[\"Easting\","
      "EAST],AXIS[\"Northing\",NORTH],AUTHORITY[\"EPSG\",\"32633\"]]";
  return g;
}
