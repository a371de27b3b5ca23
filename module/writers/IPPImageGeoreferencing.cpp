// The georeferencing side files of a written image: the world file, and the
// projection file when asked for. Their contents are the host's.

#include "host/Georeferencing.h"
#include "host/TtxtText.h"
#include "writers/IPPImage.h"
#include "writers/ProjectionFileName.h"

namespace {

// Releases a host projection record.
class ProjectionRecord {
 public:
  ProjectionRecord() = default;
  // Copying is barred because two holders of one pointer would each free the same record.
  ProjectionRecord(const ProjectionRecord&) = delete;
  ProjectionRecord& operator=(const ProjectionRecord&) = delete;
  ~ProjectionRecord() { tprj_ProjectionFree(&projection); }

  // Public so that the host call can fill it in place; it stays null when the source yields no
  // projection, which decides later whether a projection file is written.
  tprj_Projection* projection = nullptr;
};

// Releases a host map-info record.
class MapInfoRecord {
 public:
  MapInfoRecord() = default;
  MapInfoRecord(const MapInfoRecord&) = delete;
  MapInfoRecord& operator=(const MapInfoRecord&) = delete;
  ~MapInfoRecord() { tprj_MapInfoFree(&mapInfo); }

  TprjMapInfoT mapInfo;
};

}  // namespace

// The world file comes first and the projection file depends on it: a source without an affine
// transform gets neither.
void IPPImage::TransferGeoreferencingToWorldAndPRJFiles(bool writePrj) {
  TerrException error("IPPImage", "IPPImage::TransferGeoreferencingToWorldAndPRJFiles");
  boost::shared_ptr<iso::referencing::operation::CoordinateOperation> operation =
      source->GetCoordinateOperation();
  boost::shared_ptr<tamsor::raster::Boundary> boundary = source->GetBoundary();

  TxfrXForm transform;
  ProjectionRecord projection;
  TtxtTextU units;
  MapInfoRecord mapInfo;
  tamsor::raster::BoundaryUtils::ExtractGeoreferencing(boundary, operation, transform, projection.projection,
                                                       units, mapInfo.mapInfo);

  double coefficients[6];
  const double* affine =
      txfr_XFormAffineExtractIfPresent(transform.Get(), coefficients, error.ErrorReportHandle());
  // The error report is looked at before the null test, so a failed host call is not taken for a
  // transform that merely has no affine form.
  error.Check(__LINE__);
  if (affine == nullptr) return;

  // The text object gets its own duplicate, because path is only borrowed from the caller.
  TtxtTextU imagePath(tstr_Duplicate(path));
  TtxtTextU worldFileName(twff_FileNameCreate(imagePath));

  // The world file is written from the inverse of the extracted transform, not from the transform
  // itself.
  TxfrXForm inverse(txfr_XFormInvert(transform.Get(), 0, error.ErrorReportHandle()));
  error.Check(__LINE__);

  twff_Write(worldFileName, &mapInfo.mapInfo, inverse.Get(), error.ErrorReportHandle());
  error.Check(__LINE__);

  if (projection.projection != nullptr && writePrj) {
    TtxtTextU prjName(exportformats::ProjectionFileNameCreate(path, error.ErrorReportHandle()));
    error.Check(__LINE__);
    // The map-info text may be null, and an empty string then stands in for it.
    const std::wstring text =
        mapInfo.mapInfo.text != nullptr ? ttxt::widen(mapInfo.mapInfo.text) : std::wstring();
    writePrjFile(ttxt::widen(prjName), projection.projection, text, 0);
  }
}
