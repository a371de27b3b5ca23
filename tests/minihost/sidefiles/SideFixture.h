#pragma once
// A scratch directory and small helpers for the side-file and auxiliary-information tests.

#include <gtest/gtest.h>

#include <string>

#include "host/Georeferencing.h"
#include "host/TerrException.h"
#include "minihost/base/ErrorReports.h"
#include "minihost/rasters/HostRaster.h"
#include "tests/support/TempDir.h"

class SideFilesTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string Path(const std::string& name) const { return scratch.File(name); }
  std::wstring WidePath(const std::string& name) const { return scratch.WFile(name); }

  testsupport::TempDir scratch;
  const std::string& directory = scratch.Path();
};

// An error report owned by a test, as a host C call receives it.
class Report {
 public:
  Report() = default;
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;
  ~Report() { terr_DeleteErrorReportEx(&report_); }

  TerrErrorReportHandle Handle() { return &report_; }
  bool Pending() const { return report_ != nullptr; }
  std::wstring Message() const { return report_ ? minihost::ErrorReportMessage(report_) : std::wstring(); }

 private:
  TerrErrorReportP report_ = nullptr;
};

std::string ReadText(const std::string& path);
bool Exists(const std::string& path);
// True when the directory holds a hidden entry (a temporary file left behind).
bool HasHiddenEntries(const std::string& directory);

// An 8-bit PNG of width × height pixels and bands bands written by GDAL.
void WritePngWithGdal(const std::string& path, int width, int height, int bands);

// OGC WKT of WGS 84 / UTM zone 33N.
std::string Utm33Wkt();
// UTM 33N with an asymmetric, slightly rotated geotransform.
minihost::Georeferencing Utm33Georeferencing();

// What BoundaryUtils::ExtractGeoreferencing hands back, freed with the test.
struct Extracted {
  TxfrXForm transform;
  tprj_Projection* projection = nullptr;
  TtxtTextU units;
  TprjMapInfoT mapInfo;
  ~Extracted() {
    tprj_ProjectionFree(&projection);
    tprj_MapInfoFree(&mapInfo);
  }
};
