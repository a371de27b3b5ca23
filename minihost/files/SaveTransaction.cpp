// A save as one transaction: SaveAs inside a save scope, committed on success.

#include "minihost/files/SaveTransaction.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/LayerStack.h"
#include "host/TerrException.h"
#include "host/TtxtText.h"
#include "minihost/base/Utf8.h"
#include "minihost/files/OutputSet.h"
#include "minihost/files/SaveSet.h"

namespace minihost {

namespace {

// An output named as one of its own side files would be replaced by it.
void RefuseANameClash(const urilib::URI& uri) {
  // The clash is only noted inside the try and raised after it, so that the handler there cannot
  // swallow it.
  std::wstring clash;
  try {
    TtxtTextU dataset(tstk::GetDatasetNameFromURI(uri));
    if (!dataset.IsEmpty()) clash = OutputSet(dataset.Get()).NameClash();
  } catch (const TerrError&) {
    return;  // SaveAs reports a URI it cannot take
  }
  if (!clash.empty())
    TerrException("SaveTransaction", "minihost::SaveAsTransaction").Throw(__LINE__, clash.c_str());
}

}  // namespace

bool SaveAsTransaction(tamsor::raster::CreatableGridCoverageFormat& format,
                       boost::shared_ptr<tgrid::GriddedDataSource>& source, const urilib::URI& uri,
                       const tamsor::raster::ParameterMap& parameters,
                       const std::function<void()>& beforeCommit) {
  // Runs before the scope opens, so a refused name leaves no save to undo.
  RefuseANameClash(uri);
  saveset::SaveScope save(true);
  bool saved = false;
  try {
    saved = format.SaveAs(source, uri, parameters);
    // The scope is still open here, so files that beforeCommit creates or rewrites are pending
    // ones, committed or discarded with the rest.
    if (saved && beforeCommit) beforeCommit();
  } catch (...) {
    save.Discard();
    throw;
  }
  if (!saved) {
    save.Discard();
    return false;
  }
  // A save without pending files commits as true; false means that the reason is recorded for
  // SaveFailureReason.
  return save.Commit();
}

std::wstring PendingPathFor(const std::wstring& finalPath) {
  if (!saveset::Open()) return finalPath;
  saveset::Placement placement;
  std::string temporary;
  const int fd = saveset::Create(finalPath, placement, temporary);
  // The placement is examined before fd, because Direct and Skipped also return -1, yet are no
  // failures. The empty path of Skipped tells the caller that there is no file to write.
  switch (placement) {
    case saveset::Placement::Skipped:
      return std::wstring();
    case saveset::Placement::Direct:
      return finalPath;
    case saveset::Placement::Pending:
      break;
  }
  if (fd < 0) {
    TerrException error("SaveTransaction", "minihost::PendingPathFor");
    const std::wstring reason = FromUtf8(std::strerror(errno));
    error.Throw(__LINE__, (L"Cannot create " + finalPath + L": " + reason).c_str());
  }
  ::close(fd);
  // Only the path is passed on. The temporary file already exists and belongs to the save, which
  // renames it at the commit or removes it.
  return FromUtf8(temporary);
}

// Empty when no failure is recorded; inside a save the first failure is kept, so later ones do not
// hide it.
std::wstring SaveFailureReason() { return saveset::FailureText(); }

}  // namespace minihost
