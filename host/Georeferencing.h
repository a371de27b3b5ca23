#pragma once
// Host georeferencing: transforms, projection records, world files and projection files.
// The minimal host implements it in minihost/sidefiles/Georeferencing.cpp, WorldFile.cpp and
// ProjectionFile.cpp.

#include <boost/shared_ptr.hpp>
#include <string>

#include "Boundary.h"
#include "Referencing.h"
#include "TerrException.h"
#include "TtxtText.h"

struct txfr_XForm;       // opaque transform
struct tprj_Projection;  // opaque projection record

// Map information of a georeferenced raster.
struct TprjMapInfoT {
  wchar_t* projectionName = nullptr;  // the projection's name, or null
  wchar_t* units = nullptr;           // the map units, or null
  wchar_t* text = nullptr;            // the ESRI WKT the projection file is written from, or null
};

extern "C" {
// Non-null (coefficients) when transform is affine; coefficients receive the six
// terms x' = c[0] + c[1]·x + c[2]·y, y' = c[3] + c[4]·x + c[5]·y.
const double* txfr_XFormAffineExtractIfPresent(txfr_XForm* transform, double coefficients[6],
                                               TerrErrorReportHandle error);
// A new transform, the inverse of transform; null with a report when singular.
txfr_XForm* txfr_XFormInvert(txfr_XForm* transform, int flags, TerrErrorReportHandle error);
void txfr_XFormFree(txfr_XForm* transform);

// A new string: the world-file name of the image at imagePath.
wchar_t* twff_FileNameCreate(const wchar_t* imagePath);
// Writes a world file from the pixel-to-map transform.
void twff_Write(const wchar_t* name, const TprjMapInfoT* mapInfo, txfr_XForm* pixelToMap,
                TerrErrorReportHandle error);

void tprj_MapInfoFree(TprjMapInfoT* mapInfo);
void tprj_ProjectionFree(tprj_Projection** projection);
}

// Owns a host transform handle.
class TxfrXForm {
 public:
  TxfrXForm() = default;
  explicit TxfrXForm(txfr_XForm* handle) : handle_(handle) {}
  TxfrXForm(const TxfrXForm&) = delete;
  TxfrXForm& operator=(const TxfrXForm&) = delete;
  ~TxfrXForm() { txfr_XFormFree(handle_); }
  TxfrXForm& operator=(txfr_XForm* handle) {
    if (handle != handle_) {
      txfr_XFormFree(handle_);
      handle_ = handle;
    }
    return *this;
  }
  txfr_XForm* Get() const { return handle_; }

 private:
  txfr_XForm* handle_ = nullptr;
};

namespace tamsor {
namespace raster {
class BoundaryUtils {
 public:
  // Fills transform (map to pixel), projection (null when none), units and mapInfo.
  static void ExtractGeoreferencing(
      const boost::shared_ptr<Boundary>& boundary,
      const boost::shared_ptr<iso::referencing::operation::CoordinateOperation>& operation,
      TxfrXForm& transform, tprj_Projection*& projection, TtxtTextU& units, TprjMapInfoT& mapInfo);
};
}  // namespace raster
}  // namespace tamsor

// Writes the projection file at path.
void writePrjFile(std::wstring path, tprj_Projection* projection, std::wstring text, int flags);
