/*
 * Scales the host's percentages into the current interval for GDAL's callback, and turns a stop
 * request into an exception plus a flag the save's caller reads afterwards.
 */
#include "GdalProgressMeter.h"

#include <algorithm>

#include "host/TerrException.h"

GdalProgressMeter::GdalProgressMeter(GDALProgressFunc progress, void* progressData, bool& cancelled)
    : progress_(progress != nullptr ? progress : GDALDummyProgress),
      progressData_(progressData),
      cancelled_(cancelled) {}

void GdalProgressMeter::SetProgressInterval(double low, double high) {
  low_ = low;
  high_ = high;
}

void GdalProgressMeter::ReportProgress(double percent) {
  if (cancelled_) return;
  // In the interval 50 to 100, a report of 40 becomes 50 + 40 * 50 / 100 = 70, passed on as 0.7.
  const double shown = std::clamp(low_ + percent * (high_ - low_) / 100.0, 0.0, 100.0);
  if (progress_(shown / 100.0, nullptr, progressData_)) return;
  cancelled_ = true;
  TerrException error("GdalProgressMeter", "GdalProgressMeter::ReportProgress");
  error.Throw(__LINE__, "User terminated");
}
