/*
 * Creates an empty 0600 working file through a directory descriptor, and at destruction unlinks it
 * and its companions through that same descriptor, which directory_ keeps open until then.
 */
#include "minihost/files/ScratchFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/TerrException.h"
#include "minihost/base/Utf8.h"
#include "minihost/files/OutputDirectory.h"
#include "minihost/files/SaveSignals.h"

namespace minihost {

ScratchFile::ScratchFile(const std::string& output, const std::vector<std::string>& companionSuffixes) {
  TerrException error("ScratchFile", "minihost::ScratchFile::ScratchFile");
  std::string name;
  int fd = -1;
  int slot = -1;
  directory_ = OutputDirectory::Open(DirectoryOf(output));
  if (directory_) fd = directory_->CreateTemporary(0600, name, lock_, slot);
  if (fd < 0) {
    const std::wstring reason = FromUtf8(std::strerror(errno));
    error.Throw(__LINE__,
                (L"Cannot create a working file beside " + FromUtf8(output) + L": " + reason).c_str());
  }
  ::close(fd);
  path_ = directory_->PathTo(name);
  files_.emplace_back(name, slot);
  // Companions are registered before a library creates them, so a signal at any later moment finds
  // their names listed.
  for (const std::string& suffix : companionSuffixes)
    files_.emplace_back(name + suffix, savesignals::Register(directory_->Descriptor(), name + suffix));
}

ScratchFile::~ScratchFile() {
  // Each name is unlinked before its slot is given up, and lock_ is closed last, so the file still
  // counts as live meanwhile.
  for (const auto& file : files_) {
    ::unlinkat(directory_->Descriptor(), file.first.c_str(), 0);
    savesignals::Unregister(file.second);
  }
  if (lock_ >= 0) ::close(lock_);
}

}  // namespace minihost
