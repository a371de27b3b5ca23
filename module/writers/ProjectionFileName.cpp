/*
 * Derives the projection file name by cutting the extension and appending the new one, so
 * out/x.jpg gives out/x.prj.
 */
#include "writers/ProjectionFileName.h"

#include "host/TfioFile.h"
#include "host/TtxtText.h"

namespace exportformats {

namespace {

constexpr int kEverythingButTheExtension = TFNP_DRIVE | TFNP_DIRECTORY | TFNP_BASE | TFNP_VERSION;

}  // namespace

wchar_t* ProjectionFileNameCreate(const wchar_t* imagePath, TerrErrorReportHandle error) {
  TtxtTextU base(tfnp_FileNameGet(imagePath, kEverythingButTheExtension, -1, error));
  // Stops here so that no file named just ".prj" results.
  if (base.IsEmpty()) return nullptr;
  return tstr_Sprintf(nullptr, L"%s.prj", error, base.Get());
}

}  // namespace exportformats
