#pragma once
// Host coordinate reference systems and coordinate operations.
// The minimal host implements it in minihost/rasters/Rasters.cpp.

namespace iso {
namespace referencing {
namespace crs {
class CoordinateReferenceSystem {
 public:
  virtual ~CoordinateReferenceSystem();
};
}  // namespace crs
namespace operation {
class CoordinateOperation {
 public:
  virtual ~CoordinateOperation();
};
}  // namespace operation
}  // namespace referencing
}  // namespace iso
