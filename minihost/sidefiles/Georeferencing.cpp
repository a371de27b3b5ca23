// Transforms, projection records and the extraction of a raster's georeferencing.

#include "host/Georeferencing.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "minihost/base/ErrorReports.h"
#include "minihost/base/Utf8.h"
#include "minihost/rasters/ProjectionForms.h"
#include "minihost/sidefiles/GeoreferencingRecords.h"

namespace minihost {

// The coordinate operation is asked first and wins over the boundary's CRS. A null operation or
// CRS simply fails its casts, and when nothing matches, georeferencing is left untouched.
bool FindGeoreferencing(const boost::shared_ptr<tamsor::raster::Boundary>& boundary,
                        const boost::shared_ptr<iso::referencing::operation::CoordinateOperation>& operation,
                        Georeferencing& georeferencing) {
  if (const auto* mini = dynamic_cast<const MiniCoordinateOperation*>(operation.get())) {
    georeferencing = mini->GetGeoreferencing();
    return true;
  }
  if (!boundary) return false;
  boost::shared_ptr<iso::referencing::crs::CoordinateReferenceSystem> crs = boundary->GetCRS();
  if (const auto* grid = dynamic_cast<const MiniGridCRS*>(crs.get())) {
    georeferencing = grid->GetGeoreferencing();
    return true;
  }
  if (const auto* map = dynamic_cast<const MiniMapCRS*>(crs.get())) {
    georeferencing = map->GetGeoreferencing();
    return true;
  }
  return false;
}

// Solves the 2x2 part by its determinant, then moves the offset through it. For {100, 2, 0, 500,
// 0, -2} the determinant is -4 and the inverse is {-50, 0.5, 0, 250, 0, -0.5}: the point (110,
// 480) goes back to (5, 10).
bool InvertAffine(const double in[6], double out[6]) {
  const double det = in[1] * in[5] - in[2] * in[4];
  if (det == 0.0 || !std::isfinite(det)) return false;
  const double a = in[5] / det, b = -in[2] / det, d = -in[4] / det, e = in[1] / det;
  const double inverse[6] = {-(a * in[0] + b * in[3]), a, b, -(d * in[0] + e * in[3]), d, e};
  // A tiny but non-zero determinant can still overflow the divisions, so the results are tested as
  // well.
  for (double value : inverse) {
    if (!std::isfinite(value)) return false;
  }
  // Copied only after every check: on failure out keeps its old values, and in and out may be the
  // same array.
  std::copy(inverse, inverse + 6, out);
  return true;
}

}  // namespace minihost

namespace {

// Empty text becomes a null pointer, not an empty string. Otherwise the result is a fresh
// duplicate that its holder must release.
wchar_t* NewText(const std::string& utf8) {
  if (utf8.empty()) return nullptr;
  return tstr_Duplicate(minihost::FromUtf8(utf8).c_str());
}

// The six numbers of the world file (A, D, B, E and the centre of the
// upper-left pixel) are all finite: a transform whose centre overflows has
// no world file.
bool WorldFileLinesFinite(const std::array<double, 6>& c) {
  return std::isfinite(c[1]) && std::isfinite(c[4]) && std::isfinite(c[2]) && std::isfinite(c[5]) &&
         std::isfinite(c[0] + 0.5 * c[1] + 0.5 * c[2]) && std::isfinite(c[3] + 0.5 * c[4] + 0.5 * c[5]);
}

}  // namespace

// The transform and the projection are found separately: a raster may end up with either, both or
// neither, and null marks what is absent.
void tamsor::raster::BoundaryUtils::ExtractGeoreferencing(
    const boost::shared_ptr<Boundary>& boundary,
    const boost::shared_ptr<iso::referencing::operation::CoordinateOperation>& operation,
    TxfrXForm& transform, tprj_Projection*& projection, TtxtTextU& units, TprjMapInfoT& mapInfo) {
  // All outputs are cleared before the first early return, so a caller never sees values from an
  // earlier raster. The projection and map info passed in are freed here and must therefore be
  // empty or owned on entry.
  transform = nullptr;
  tprj_ProjectionFree(&projection);
  units = nullptr;
  tprj_MapInfoFree(&mapInfo);

  minihost::Georeferencing found;
  if (!minihost::FindGeoreferencing(boundary, operation, found)) return;
  const minihost::Georeferencing* georeferencing = &found;

  // A singular geotransform has no map-to-pixel form: such a raster counts as
  // not affinely georeferenced.
  auto mapToPixel = std::make_unique<txfr_XForm>();
  // The geotransform leads from pixels to the map, while the transform handed out leads from the
  // map to pixels. Keeping the geotransform as the exact inverse lets txfr_XFormInvert return it
  // bit for bit instead of with rounding from a second inversion.
  if (georeferencing->hasGeoTransform && WorldFileLinesFinite(georeferencing->geoTransform) &&
      minihost::InvertAffine(georeferencing->geoTransform.data(), mapToPixel->coefficients)) {
    mapToPixel->hasExactInverse = true;
    std::copy(georeferencing->geoTransform.begin(), georeferencing->geoTransform.end(),
              mapToPixel->exactInverse);
    // Ownership passes to the caller, who ends it with txfr_XFormFree.
    transform = mapToPixel.release();
  }

  const minihost::ProjectionForms forms = minihost::ProjectionOf(*georeferencing);
  if (!forms.parsed) return;
  projection = new tprj_Projection{forms.ogcWkt, forms.esriWkt};
  units = NewText(forms.unitsName);
  mapInfo.projectionName = NewText(forms.name);
  // A second copy of the same text as units, so that tprj_MapInfoFree can release this one without
  // touching the other.
  mapInfo.units = NewText(forms.unitsName);
  mapInfo.text = NewText(forms.esriWkt);
}

extern "C" {

// On success returns the caller's own array, now filled; null means there was nothing to extract.
const double* txfr_XFormAffineExtractIfPresent(txfr_XForm* transform, double coefficients[6],
                                               TerrErrorReportHandle error) {
  (void)error;
  if (transform == nullptr || coefficients == nullptr) return nullptr;
  std::copy(transform->coefficients, transform->coefficients + 6, coefficients);
  return coefficients;
}

// Leaves its argument unchanged and returns a new transform that the caller must free. On failure
// it returns null with the reason in the error report.
txfr_XForm* txfr_XFormInvert(txfr_XForm* transform, int flags, TerrErrorReportHandle error) {
  (void)flags;
  if (transform == nullptr) {
    minihost::RecordError(error, L"There is no transform to invert.");
    return nullptr;
  }
  auto inverse = std::make_unique<txfr_XForm>();
  if (transform->hasExactInverse) {
    std::copy(transform->exactInverse, transform->exactInverse + 6, inverse->coefficients);
  } else if (!minihost::InvertAffine(transform->coefficients, inverse->coefficients)) {
    minihost::RecordError(error, L"The transform is singular and cannot be inverted.");
    return nullptr;
  }
  inverse->hasExactInverse = true;
  // The input becomes the result's exact inverse, so inverting twice gives back the starting
  // coefficients without drift.
  std::copy(transform->coefficients, transform->coefficients + 6, inverse->exactInverse);
  return inverse.release();
}

void txfr_XFormFree(txfr_XForm* transform) { delete transform; }

// Frees the texts but not the record itself, which is then reset so that no freed pointer stays
// behind in it.
void tprj_MapInfoFree(TprjMapInfoT* mapInfo) {
  if (mapInfo == nullptr) return;
  tstr_Free(mapInfo->projectionName);
  tstr_Free(mapInfo->units);
  tstr_Free(mapInfo->text);
  *mapInfo = TprjMapInfoT();
}

// Takes the address of the handle so that it can be nulled after the delete; a handle that is
// already null is fine.
void tprj_ProjectionFree(tprj_Projection** projection) {
  if (projection == nullptr) return;
  delete *projection;
  *projection = nullptr;
}

}  // extern "C"
