#include "minihost/files/SetCommit.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "minihost/files/OutputSet.h"
#include "minihost/files/SaveSignals.h"
#ifdef MINIHOST_TEST_SEAMS
#include "minihost/files/FileFaultSeam.h"
#endif

namespace minihost {

namespace {

// True when the build for tests is to fail this forward rename (errno set).
bool InjectedRenameFault() {
#ifdef MINIHOST_TEST_SEAMS
  int errnoValue = 0;
  if (seam::RenameFails(errnoValue)) {
    errno = errnoValue;
    return true;
  }
#endif
  return false;
}

// What name holds: nothing (0), or its file type bits.
mode_t TypeOf(int directory, const std::string& name) {
  struct stat info;
  return ::fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 ? (info.st_mode & S_IFMT) : 0;
}

// rename without replacing; where the file system cannot promise that, a
// plain rename (the directory is locked and the names are fresh).
int RenameNoReplace(int directory, const std::string& from, const std::string& to) {
  if (::renameat2(directory, from.c_str(), directory, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  if (TypeOf(directory, to) != 0) {
    errno = EEXIST;
    return -1;
  }
  return ::renameat(directory, from.c_str(), directory, to.c_str());
}

// One done step of a commit and how to undo it.
struct Done {
  enum Kind { Installed, Exchanged, SetAside, MovedAside } kind;
  int directory;
  std::string name;   // the final name
  std::string other;  // the temporary or aside name
  std::string aside;  // SetAside: where the older file went
};

// Puts file in place. An older file of the name is exchanged with it when the
// file system can, else moved to a fresh name first; a directory is never
// replaced.
bool Install(const CommitFile& file, std::vector<Done>& done) {
  const int directory = file.directory->Descriptor();
  if (InjectedRenameFault()) return false;
  const mode_t type = TypeOf(directory, file.name);
  if (type == S_IFDIR) {
    errno = EISDIR;
    return false;
  }
  if (type == 0) {
    if (RenameNoReplace(directory, file.temporary, file.name) == 0) {
      done.push_back({Done::Installed, directory, file.name, file.temporary, std::string()});
      return true;
    }
    if (errno != EEXIST) return false;
  }
  if (::renameat2(directory, file.temporary.c_str(), directory, file.name.c_str(), RENAME_EXCHANGE) == 0) {
    done.push_back({Done::Exchanged, directory, file.name, file.temporary, std::string()});
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS) return false;
  const std::string aside = OutputSet::TemporaryName();
  if (RenameNoReplace(directory, file.name, aside) != 0) return false;
  if (RenameNoReplace(directory, file.temporary, file.name) != 0) {
    const int error = errno;
    ::renameat(directory, aside.c_str(), directory, file.name.c_str());
    errno = error;
    return false;
  }
  done.push_back({Done::SetAside, directory, file.name, file.temporary, aside});
  return true;
}

// Moves a stale regular file or link aside; anything else, or nothing, at
// its name is left alone.
bool MoveAside(const StaleFile& file, std::vector<Done>& done) {
  const int directory = file.directory->Descriptor();
  const mode_t type = TypeOf(directory, file.name);
  if (type != S_IFREG && type != S_IFLNK) return true;
  if (InjectedRenameFault()) return false;
  const std::string aside = OutputSet::TemporaryName();
  if (RenameNoReplace(directory, file.name, aside) != 0) return errno == ENOENT;
  done.push_back({Done::MovedAside, directory, file.name, aside, std::string()});
  return true;
}

void Undo(const Done& step) {
  const char* name = step.name.c_str();
  const char* other = step.other.c_str();
  switch (step.kind) {
    case Done::Installed:
      ::renameat(step.directory, name, step.directory, other);
      break;
    case Done::Exchanged:
      ::renameat2(step.directory, other, step.directory, name, RENAME_EXCHANGE);
      break;
    case Done::SetAside:
      ::renameat(step.directory, name, step.directory, other);
      ::renameat(step.directory, step.aside.c_str(), step.directory, name);
      break;
    case Done::MovedAside:
      ::renameat(step.directory, other, step.directory, name);
      break;
  }
}

// What a done step leaves to remove once the commit holds.
const std::string* Replaced(const Done& step) {
  switch (step.kind) {
    case Done::Installed:
      return nullptr;
    case Done::Exchanged:
    case Done::MovedAside:
      return &step.other;
    case Done::SetAside:
      return &step.aside;
  }
  return nullptr;
}

// Syncs fd; a file system that cannot sync a file (EINVAL) counts as synced.
bool SyncDescriptor(int fd) { return ::fsync(fd) == 0 || errno == EINVAL; }

// The file's data on disk before its name is published. The held descriptor
// is the file unless a writer replaced it by name.
bool Sync(const CommitFile& file) {
  struct stat held, named;
  if (::fstat(file.lock, &held) == 0 &&
      ::fstatat(file.directory->Descriptor(), file.temporary.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
      held.st_dev == named.st_dev && held.st_ino == named.st_ino)
    return SyncDescriptor(file.lock);
  const int fd =
      ::openat(file.directory->Descriptor(), file.temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = SyncDescriptor(fd);
  const int error = errno;
  ::close(fd);
  errno = error;
  return synced;
}

// A directory opened without read access (O_PATH) cannot be synced, and
// some file systems cannot sync a directory at all: both count as synced.
bool SyncDirectory(const OutputDirectory& directory) {
  return SyncDescriptor(directory.Descriptor()) || errno == EBADF;
}

// Each directory once, in a fixed order, so that commits never deadlock.
std::vector<OutputDirectory*> DirectoriesOf(const std::vector<CommitFile>& files,
                                            const std::vector<StaleFile>& stale) {
  std::vector<OutputDirectory*> directories;
  for (const CommitFile& file : files) directories.push_back(file.directory);
  for (const StaleFile& file : stale) directories.push_back(file.directory);
  std::sort(directories.begin(), directories.end(), [](const OutputDirectory* a, const OutputDirectory* b) {
    return a->Device() != b->Device() ? a->Device() < b->Device() : a->Inode() < b->Inode();
  });
  directories.erase(std::unique(directories.begin(), directories.end(),
                                [](const OutputDirectory* a, const OutputDirectory* b) {
                                  return a->Device() == b->Device() && a->Inode() == b->Inode();
                                }),
                    directories.end());
  return directories;
}

}  // namespace

bool CommitSet(const std::vector<CommitFile>& files, const std::vector<StaleFile>& stale,
               size_t& failedStep) {
  for (size_t i = 0; i < files.size(); ++i) {
    if (!Sync(files[i])) {
      failedStep = i;
      return false;
    }
  }
  const std::vector<OutputDirectory*> directories = DirectoriesOf(files, stale);
  for (OutputDirectory* directory : directories) directory->Lock();
  std::vector<Done> done;
  bool committed = true;
  {
    const savesignals::SignalsDeferred deferred;
    for (size_t i = 0; i < files.size() + stale.size() && committed; ++i) {
      committed = i < files.size() ? Install(files[i], done) : MoveAside(stale[i - files.size()], done);
      if (!committed) failedStep = i;
    }
    // The renames on disk before the commit counts as done; a directory that
    // cannot be synced (an I/O error) undoes it too.
    for (size_t i = 0; i < directories.size() && committed; ++i) {
      committed = SyncDirectory(*directories[i]);
      if (!committed) failedStep = 0;
    }
    if (!committed) {
      const int error = errno;
      for (auto step = done.rbegin(); step != done.rend(); ++step) Undo(*step);
      errno = error;
    }
  }
  if (committed) {
    for (const Done& step : done) {
      if (const std::string* replaced = Replaced(step)) ::unlinkat(step.directory, replaced->c_str(), 0);
    }
  }
  const int error = errno;
  for (OutputDirectory* directory : directories) directory->Unlock();
  errno = error;
  return committed;
}

}  // namespace minihost
