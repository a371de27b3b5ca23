/*
 * Supplies one fixed georeferencing value whose geotransform and projection text describe the same
 * grid.
 */
#include "tests/support/TestGeoreferencing.h"

namespace testsupport {

minihost::Georeferencing Utm33() {
  minihost::Georeferencing g;
  g.hasGeoTransform = true;
  // GDAL's order: left x, pixel width, row rotation, top y, column rotation, pixel height. The
  // height is negative because rows run south: the corner of column 3, row 2 is (500030, 5199980).
  g.geoTransform = {{500000.0, 10.0, 0.0, 5200000.0, 0.0, -10.0}};
  g.projectionWkt =
      "PROJCS[\"WGS 84 / UTM zone 33N\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,"
      "298.257223563,AUTHORITY[\"EPSG\",\"7030\"]],AUTHORITY[\"EPSG\",\"6326\"]],PRIMEM[\"Greenwich\",0,"
      "AUTHORITY[\"EPSG\",\"8901\"]],UNIT[\"degree\",0.0174532925199433,AUTHORITY[\"EPSG\",\"9122\"]],"
      "AUTHORITY[\"EPSG\",\"4326\"]],PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"latitude_of_origin\",0],"
      "PARAMETER[\"central_meridian\",15],PARAMETER[\"scale_factor\",0.9996],PARAMETER[\"false_easting\","
      "500000],PARAMETER[\"false_northing\",0],UNIT[\"metre\",1,AUTHORITY[\"EPSG\",\"9001\"]],AXIS["
      "\"Easting\","
      "EAST],AXIS[\"Northing\",NORTH],AUTHORITY[\"EPSG\",\"32633\"]]";
  return g;
}

}  // namespace testsupport
