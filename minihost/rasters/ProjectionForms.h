#pragma once
// A raster's map CRS in the forms its side files need, and the thread that
// works them out for rasters GDAL reads from a file.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "minihost/rasters/HostRaster.h"

namespace minihost {

struct ProjectionForms {
  std::string ogcWkt;  // empty when the raster has no map CRS
  double coordinateEpoch = 0;
  bool parsed = false;  // GDAL reads ogcWkt back; the forms below are empty when not
  std::string esriWkt;  // empty when the CRS has no ESRI WKT1 form a reader takes back
  std::string unitsName;
  std::string name;
  // Each band's unit, when read with the CRS: GDAL's GeoTIFF driver takes a
  // band's unit from the vertical CRS, which costs a CRS lookup.
  std::vector<std::string> bandUnits;
};

// The forms of an OGC WKT text.
ProjectionForms FormsOfWkt(const std::string& wkt, double coordinateEpoch);

// The map CRS of the georeferencing: waited for when it is still being worked out.
ProjectionForms ProjectionOf(const Georeferencing& georeferencing);
// As ProjectionOf, but of a CRS given as text only the text and the epoch are
// filled: the ESRI form and the names are not worked out.
ProjectionForms ProjectionTextOf(const Georeferencing& georeferencing);

// A map CRS worked out on the host's projection thread. GDAL and PROJ spend
// about 12 ms on the first CRS lookup of each thread, and lookups on several
// threads wait on one another, so one thread makes them all, beside the
// saves, which need the result only for their side files.
class PendingProjection {
 public:
  // Queues resolve for the projection thread (run here when that thread
  // cannot be started). resolve returns false when it could not tell the
  // CRS; Get then asks fallback, unless Abandon was called. Without resolve
  // nothing is queued: Get asks fallback.
  static std::shared_ptr<PendingProjection> Start(std::function<bool(ProjectionForms&)> resolve,
                                                  std::function<ProjectionForms()> fallback);

  // The forms: waited for while resolve runs; asked of the fallback instead
  // when resolve has not started yet, so that no save waits behind the
  // lookups queued before its own.
  ProjectionForms Get() const;
  // The fallback may no longer be called (what it reads is going away).
  void Abandon();

 private:
  enum class Stage { Queued, Running, Done };
  PendingProjection() = default;
  // False when Get has taken the lookup over.
  bool Begin();
  void Finish(bool resolved, ProjectionForms forms);

  mutable std::mutex mutex_;
  mutable std::condition_variable finished_;
  mutable Stage stage_ = Stage::Queued;
  mutable bool resolved_ = false;
  mutable ProjectionForms forms_;
  std::function<ProjectionForms()> fallback_;
};

}  // namespace minihost
