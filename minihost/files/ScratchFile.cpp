#include "minihost/files/ScratchFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/TerrException.h"
#include "minihost/base/Utf8.h"
#include "minihost/files/SaveSet.h"
#include "minihost/files/SaveSignals.h"

namespace minihost {

namespace {

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

ScratchFile::ScratchFile(const std::string& output, const std::string& extension,
                         const std::vector<std::string>& companionSuffixes) {
  TerrException error("ScratchFile", "minihost::ScratchFile::ScratchFile");
  std::string path;
  const int fd = saveset::CreateTemporaryFile(DirectoryOf(output), extension, 0600, path);
  if (fd < 0) {
    const std::wstring reason = FromUtf8(std::strerror(errno));
    error.Throw(__LINE__,
                (L"Cannot create a working file beside " + FromUtf8(output) + L": " + reason).c_str());
  }
  ::close(fd);
  files_.emplace_back(path, savesignals::Register(path));
  for (const std::string& suffix : companionSuffixes)
    files_.emplace_back(path + suffix, savesignals::Register(path + suffix));
}

ScratchFile::~ScratchFile() {
  for (const auto& file : files_) {
    ::unlink(file.first.c_str());
    savesignals::Unregister(file.second);
  }
}

}  // namespace minihost
