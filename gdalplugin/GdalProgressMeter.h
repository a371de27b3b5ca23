#pragma once
// The host progress meter of a save made through GDAL: reports go to the
// caller's GDALProgressFunc, and a callback that asks to stop ends the save.

#include <gdal.h>

#include "host/ProgressReporting.h"

class GdalProgressMeter : public ProgressReporting::ProgressMeter {
 public:
  GdalProgressMeter(GDALProgressFunc progress, void* progressData, bool& cancelled);

  void SetTaskName(std::wstring) override {}
  void SetProgressInterval(double low, double high) override;
  // Passes the report, mapped into the interval, to the callback as a
  // fraction. When the callback returns FALSE, marks the save cancelled and
  // raises TerrError, once; later reports are ignored.
  void ReportProgress(double percent) override;

 private:
  GDALProgressFunc progress_;
  void* progressData_;
  bool& cancelled_;
  double low_ = 0, high_ = 100;
};
