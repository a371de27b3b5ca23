#pragma once
// Host raster boundaries.
// The minimal host implements it in minihost/rasters/Rasters.cpp.

#include <boost/shared_ptr.hpp>

#include "Referencing.h"

namespace tamsor {
namespace raster {

// The grid kind of coordinate reference system: pixel columns and rows.
class GridCRS : public iso::referencing::crs::CoordinateReferenceSystem {
 public:
  ~GridCRS() override;
};

// The extent of a raster: its CRS and its size in pixels.
class Boundary {
 public:
  virtual ~Boundary();
  virtual boost::shared_ptr<iso::referencing::crs::CoordinateReferenceSystem> GetCRS() const = 0;
  virtual double GetWidth() const = 0;
  virtual double GetHeight() const = 0;
};

// A rectangle of pixels, both ends inclusive.
class GridBoundary {
 public:
  GridBoundary(long firstColumn, long firstRow, long lastColumn, long lastRow,
               const boost::shared_ptr<GridCRS>& crs);
  ~GridBoundary();

  long FirstColumn() const { return firstColumn_; }
  long FirstRow() const { return firstRow_; }
  long LastColumn() const { return lastColumn_; }
  long LastRow() const { return lastRow_; }
  const boost::shared_ptr<GridCRS>& CRS() const { return crs_; }

 private:
  long firstColumn_, firstRow_, lastColumn_, lastRow_;
  boost::shared_ptr<GridCRS> crs_;
};

}  // namespace raster
}  // namespace tamsor
