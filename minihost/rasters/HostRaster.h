#pragma once
// The minimal host's raster base: what its data sources carry beyond the host
// interface (georeferencing, attribute table, the strip layout of ReadBlockRows).

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "host/GriddedDataSource.h"
#include "minihost/rasters/RasterMetadata.h"

namespace minihost {

class PendingProjection;

// A ground control point: pixel (column) and line (row) on the raster, X, Y, Z in the GCP SRS.
struct GroundControlPoint {
  std::string id, info;
  double pixel = 0, line = 0, x = 0, y = 0, z = 0;
};

// Georeferencing of a raster. The geotransform maps pixel corners to map
// coordinates as GDAL's does: X = gt[0] + col·gt[1] + row·gt[2], Y = gt[3] + col·gt[4] + row·gt[5].
struct Georeferencing {
  bool hasGeoTransform = false;
  std::array<double, 6> geoTransform{{0, 1, 0, 0, 0, 1}};
  std::string projectionWkt;   // OGC WKT of the map CRS; empty when none
  double coordinateEpoch = 0;  // of a dynamic CRS, in decimal years; 0 when none
  // When set, the map CRS is being worked out and the two above are not used
  // (ProjectionOf and ProjectionTextOf read either).
  std::shared_ptr<PendingProjection> pendingProjection;
  bool gridCrs = true;  // the boundary's CRS is a tamsor::raster::GridCRS
  std::vector<GroundControlPoint> gcps;
  std::string gcpProjectionWkt;  // OGC WKT of the GCPs' SRS; empty when none
  std::string gcpAxisMapping;    // the SRS axis of each data axis, as "2,1"; empty for the SRS's order
};

// A raster attribute table.
struct AttributeTable {
  enum FieldType { Integer = 0, Real = 1, String = 2 };
  struct Column {
    std::string name;
    FieldType type = String;
    int usage = 0;  // GDAL's field usage code
  };
  std::vector<Column> columns;
  std::vector<std::vector<std::string>> rows;  // one text per column, as written
  bool thematic = true;
};

// How ReadBlockRows cuts the raster: strips of stripRows rows, each split into
// blocks of blockColumns columns (0: one block of the whole width).
struct StripLayout {
  long stripRows = 64;
  long blockColumns = 0;
};

class HostRaster : public tgrid::GriddedDataSource {
 public:
  virtual const Georeferencing& GetGeoreferencing() const = 0;
  // Null when the raster has none.
  virtual const AttributeTable* GetAttributeTable() const { return nullptr; }
  // Metadata beyond pixels and georeferencing; null when the raster has none.
  virtual const RasterMetadata* GetMetadata() const { return nullptr; }
  // False when every pixel is known to be valid without reading the mask.
  virtual bool MayHaveInvalidPixels() const { return true; }
  // True when the raster's reads so far have shown the validity of every row
  // (ReadValidity then answers without reading).
  virtual bool KnowsValidity() const { return false; }
  // Fills rows × width bytes from firstRow on with what the reads so far have
  // shown: 255 where a pixel is valid (of any opacity), 0 where not; false
  // when they have not shown every row asked for. Any thread may call it.
  virtual bool ReadValidity(long firstRow, long rows, unsigned char* validity) const {
    (void)firstRow, (void)rows, (void)validity;
    return false;
  }
  virtual StripLayout GetStripLayout() const { return StripLayout(); }
  // Called by ReadBlockRows before it reads strip number strip (fault injection).
  virtual void OnStrip(long strip) { (void)strip; }
};

// The CRS objects of the minimal host: a grid CRS over the raster's map CRS,
// and another kind for sources whose CRS is not a grid CRS.
class MiniGridCRS : public tamsor::raster::GridCRS {
 public:
  explicit MiniGridCRS(const Georeferencing& georeferencing) : georeferencing_(georeferencing) {}
  const Georeferencing& GetGeoreferencing() const { return georeferencing_; }

 private:
  Georeferencing georeferencing_;
};

class MiniMapCRS : public iso::referencing::crs::CoordinateReferenceSystem {
 public:
  explicit MiniMapCRS(const Georeferencing& georeferencing) : georeferencing_(georeferencing) {}
  const Georeferencing& GetGeoreferencing() const { return georeferencing_; }

 private:
  Georeferencing georeferencing_;
};

// The coordinate operation of a raster: pixel to map by its geotransform.
class MiniCoordinateOperation : public iso::referencing::operation::CoordinateOperation {
 public:
  explicit MiniCoordinateOperation(const Georeferencing& georeferencing) : georeferencing_(georeferencing) {}
  const Georeferencing& GetGeoreferencing() const { return georeferencing_; }

 private:
  Georeferencing georeferencing_;
};

// A boundary of width × height pixels (the extents may be fractional) over a CRS.
class MiniBoundary : public tamsor::raster::Boundary {
 public:
  MiniBoundary(double width, double height,
               boost::shared_ptr<iso::referencing::crs::CoordinateReferenceSystem> crs)
      : width_(width), height_(height), crs_(crs) {}
  boost::shared_ptr<iso::referencing::crs::CoordinateReferenceSystem> GetCRS() const override { return crs_; }
  double GetWidth() const override { return width_; }
  double GetHeight() const override { return height_; }

 private:
  double width_, height_;
  boost::shared_ptr<iso::referencing::crs::CoordinateReferenceSystem> crs_;
};

}  // namespace minihost
