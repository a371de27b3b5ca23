// A save as one transaction: SaveAs inside a save scope, committed on success.

#include "minihost/files/SaveTransaction.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/TerrException.h"
#include "minihost/base/Utf8.h"
#include "minihost/files/SaveSet.h"

namespace minihost {

bool SaveAsTransaction(tamsor::raster::CreatableGridCoverageFormat& format,
                       boost::shared_ptr<tgrid::GriddedDataSource>& source, const urilib::URI& uri,
                       const tamsor::raster::ParameterMap& parameters,
                       const std::function<void()>& beforeCommit) {
  saveset::SaveScope save(true);
  bool saved = false;
  try {
    saved = format.SaveAs(source, uri, parameters);
    if (saved && beforeCommit) beforeCommit();
  } catch (...) {
    save.Discard();
    throw;
  }
  if (!saved) {
    save.Discard();
    return false;
  }
  return save.Commit();
}

std::wstring PendingPathFor(const std::wstring& finalPath) {
  if (!saveset::Open()) return finalPath;
  saveset::Placement placement;
  std::string temporary;
  const int fd = saveset::Create(finalPath, placement, temporary);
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
  return FromUtf8(temporary);
}

std::wstring SaveFailureReason() { return saveset::FailureText(); }

}  // namespace minihost
