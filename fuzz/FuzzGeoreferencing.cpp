// Fuzz target: the georeferencing side files of one small save. The input
// gives the format, the kind of CRS, six geotransform coefficients (each a
// chosen extreme or eight raw bytes) and the WKT that follows them.
// A world file, when written, holds six finite numbers that GDAL reads back as
// the transform; one must be written for an ordinary invertible transform. A
// projection file, when written, parses as ESRI or OGC WKT. Anything else
// aborts.

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal.h>
#include <ogr_spatialref.h>

#include <array>
#include <boost/make_shared.hpp>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "minihost/base/PreferenceStore.h"
#include "minihost/base/Utf8.h"
#include "minihost/rasters/MemoryDataSource.h"
#include "tests/support/Decode.h"

namespace {

using fuzzsupport::Fail;

// Uses one input byte when it picks from the table and nine otherwise. The table has 14 entries,
// so byte 12 gives 500000.0, while bytes 14 to 255 take the next eight as raw bits. Those may form
// any double, NaN and infinities included.
double Coefficient(fuzzsupport::InputReader& in) {
  const double kExtremes[] = {0.0,
                              1.0,
                              -1.0,
                              0.5,
                              1e-300,
                              std::numeric_limits<double>::denorm_min(),
                              1e300,
                              -std::numeric_limits<double>::max(),
                              std::numeric_limits<double>::max(),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN(),
                              500000.0,
                              -30.0};
  const uint8_t choice = in.Byte();
  if (choice < sizeof kExtremes / sizeof kExtremes[0]) return kExtremes[choice];
  const uint64_t bits = in.Quad();
  double value;
  // Copying the bytes keeps the bit pattern as it is; reading the integer through a double pointer
  // would be undefined behaviour.
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Finite, invertible with a finite inverse, with a finite upper-left centre:
// nothing stops such a transform from being written.
bool Ordinary(const std::array<double, 6>& g) {
  for (double value : g) {
    if (!std::isfinite(value)) return false;
  }
  // The product can underflow or overflow although the coefficients are finite: 1e-300 * 1e-300
  // gives 0 and 1e300 * 1e300 gives infinity, and both make the transform not ordinary.
  const double det = g[1] * g[5] - g[2] * g[4];
  if (det == 0.0 || !std::isfinite(det)) return false;
  const double a = g[5] / det, b = -g[2] / det, d = -g[4] / det, e = g[1] / det;
  // A finite determinant is not enough. With g[0] = 1e300, g[1] = 1e-300, g[5] = 1 and no
  // rotation, a is 1e300 and a * g[0] overflows, so the inverse offset is infinite.
  const double inverse[6] = {-(a * g[0] + b * g[3]), a, b, -(d * g[0] + e * g[3]), d, e};
  for (double value : inverse) {
    if (!std::isfinite(value)) return false;
  }
  // A world file stores the centre of the upper-left pixel, half a step from the corner in g[0]
  // and g[3]. That sum can overflow by itself, as when g[0] and g[1] are both the largest double.
  return std::isfinite(g[0] + 0.5 * g[1] + 0.5 * g[2]) && std::isfinite(g[3] + 0.5 * g[4] + 0.5 * g[5]);
}

std::string Described(const std::array<double, 6>& g) {
  std::ostringstream text;
  // Seventeen significant digits identify a double exactly, so a failure message is enough to
  // rebuild the transform.
  text.precision(17);
  for (double value : g) text << ' ' << value;
  return text.str();
}

bool Close(double have, double want, double scale) { return std::fabs(have - want) <= 1e-12 * scale; }

// Called whenever the file exists, also for transforms that Ordinary rejects: writing is optional
// for those, but what is written must still be right.
void CheckWorldFile(const std::string& path, const std::array<double, 6>& g) {
  const std::vector<uint8_t> bytes = testsupport::ReadFileBytes(path);
  std::istringstream lines(std::string(bytes.begin(), bytes.end()));
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    char* end = nullptr;
    const double value = std::strtod(line.c_str(), &end);
    // strtod accepts "inf" and "nan", hence the finite test. On an empty line it stops at the
    // terminator as if all had been read, hence the separate test for that. A stray carriage
    // return also fails, since it is left unread.
    if (line.empty() || *end != '\0' || !std::isfinite(value))
      Fail("world file line " + std::to_string(count + 1) + " is \"" + line + "\" for" + Described(g));
    ++count;
  }
  if (count != 6) Fail("world file has " + std::to_string(count) + " lines for" + Described(g));
  std::array<double, 6> read;
  if (!GDALLoadWorldFile(path.c_str(), read.data()))
    Fail("GDAL cannot read the world file of" + Described(g));
  // The four step and rotation terms are stored unchanged, so they must come back bit-exact in
  // value; too few digits in the text would show here.
  for (int i : {1, 2, 4, 5}) {
    if (read[i] != g[i]) Fail("world file reads back as" + Described(read) + ", want" + Described(g));
  }
  // The origin is moved to the pixel centre and back, which rounds. The tolerance is taken from
  // all six terms because a large step can swamp a small origin: with g[0] = 1 and g[1] = 1e300,
  // the 1 is lost.
  const double scale = std::fabs(g[0]) + std::fabs(g[1]) + std::fabs(g[2]) + std::fabs(g[3]) +
                       std::fabs(g[4]) + std::fabs(g[5]);
  if (!Close(read[0], g[0], scale) || !Close(read[3], g[3], scale))
    Fail("world file reads back as" + Described(read) + ", want" + Described(g));
}

void CheckProjectionFile(const std::string& path) {
  const std::vector<uint8_t> bytes = testsupport::ReadFileBytes(path);
  const std::string text(bytes.begin(), bytes.end());
  OGRSpatialReference esri;
  OGRSpatialReference ogc;
  // The ESRI attempt may fail before the OGC one succeeds, so errors are silenced for both and the
  // handler is restored before the verdict. Each attempt has its own object, so a failed import
  // leaves nothing behind for the next.
  CPLPushErrorHandler(CPLQuietErrorHandler);
  char* lines[] = {const_cast<char*>(text.c_str()), nullptr};
  const bool parsed =
      esri.importFromESRI(lines) == OGRERR_NONE || ogc.importFromWkt(text.c_str()) == OGRERR_NONE;
  CPLPopErrorHandler();
  if (!parsed) Fail("the projection file does not parse: " + text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::InputReader in(data, size);
  const uint8_t flags = in.Byte();
  const bool jpeg = (flags & 1) != 0;
  minihost::Georeferencing georeferencing;
  georeferencing.gridCrs = (flags & 2) != 0;
  // This bit is inverted: a zero flag byte gives a PNG with a geotransform, and 5 gives a JPEG
  // without one. The coefficients are read in either case, so the bit does not shift the WKT that
  // follows.
  georeferencing.hasGeoTransform = (flags & 4) == 0;
  for (double& value : georeferencing.geoTransform) value = Coefficient(in);
  georeferencing.projectionWkt = in.Rest();
  const std::array<double, 6> g = georeferencing.geoTransform;

  auto source = boost::make_shared<minihost::MemoryDataSource>(3, 2, 1);
  source->SetGeoreferencing(georeferencing);
  // Preferences outlive one input and can switch the side files off, which would break the demand
  // for a world file below.
  minihost::ClearPreferences();
  const std::string directory = fuzzsupport::ScratchDirectory();
  const std::string image = directory + (jpeg ? "/out.jpg" : "/out.png");
  const std::unique_ptr<tamsor::raster::CreatableGridCoverageFormat> format = fuzzsupport::NewFormat(jpeg);
  boost::shared_ptr<tgrid::GriddedDataSource> shared = source;
  // Stays false when SaveAs throws TerrError, so both kinds of refusal meet the same check.
  bool saved = false;
  try {
    saved = format->SaveAs(shared, urilib::URI(minihost::FromUtf8(image)), tamsor::raster::ParameterMap());
  } catch (const TerrError&) {
  }
  if (!saved) {
    if (testsupport::FileExists(image)) Fail("a failed save left its image behind");
  } else {
    const std::string world = directory + (jpeg ? "/out.jgw" : "/out.pgw");
    if (testsupport::FileExists(world)) {
      CheckWorldFile(world, g);
    } else if (georeferencing.hasGeoTransform && Ordinary(g)) {
      Fail("no world file for" + Described(g));
    }
    const std::string projection = directory + "/out.prj";
    // A missing projection file is accepted, because the WKT is arbitrary input.
    if (testsupport::FileExists(projection)) CheckProjectionFile(projection);
  }
  // The checks go by which files exist, so leftovers would be taken for the next input's output.
  fuzzsupport::EmptyScratchDirectory();
  return 0;
}
