#include "minihost/files/OutputDirectory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "minihost/files/OutputSet.h"

namespace minihost {

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

namespace {

void FlockRetrying(int fd, int operation) {
  while (::flock(fd, operation) != 0 && errno == EINTR) {
  }
}

bool ProcessFdPathsWork() {
  static const bool work = ::access("/proc/self/fd", X_OK) == 0;
  return work;
}

// A descriptor on name when it is a temporary whose writer is gone: nobody
// holds the lock its writer took. -1 otherwise.
int OpenDeadTemporary(int directory, const std::string& name) {
  const int fd = ::openat(directory, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
  ::close(fd);
  return -1;
}

}  // namespace

std::unique_ptr<OutputDirectory> OutputDirectory::Open(const std::string& path) {
  bool lockable = true;
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && errno == EACCES) {
    // Writable but not readable: usable, though neither lockable nor listable.
    fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    lockable = false;
  }
  if (fd < 0) return nullptr;
  struct stat info;
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return nullptr;
  }
  std::unique_ptr<OutputDirectory> directory(new OutputDirectory(fd, path, info.st_dev, info.st_ino));
  directory->lockable_ = lockable;
  directory->RemoveDeadTemporaries();
  return directory;
}

OutputDirectory::OutputDirectory(int fd, std::string path, dev_t device, ino_t inode)
    : fd_(fd), path_(std::move(path)), device_(device), inode_(inode) {}

OutputDirectory::~OutputDirectory() { ::close(fd_); }

std::string OutputDirectory::PathTo(const std::string& name) const {
  if (ProcessFdPathsWork()) return "/proc/self/fd/" + std::to_string(fd_) + "/" + name;
  return path_ + "/" + name;
}

// A temporary is created and locked while the directory is share-locked, so
// that RemoveDeadTemporaries, which holds it exclusively, never sees a live
// save's file before its lock is taken.
int OutputDirectory::CreateTemporary(mode_t mode, std::string& name, int& lock) {
  if (lockable_) FlockRetrying(fd_, LOCK_SH);
  int fd = -1;
  int error = EEXIST;
  for (int attempt = 0; attempt < 16 && fd < 0 && error == EEXIST; ++attempt) {
    name = OutputSet::TemporaryName();
    fd = ::openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) error = errno;
  }
  if (fd >= 0) {
    lock = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    // Where the file system has no locks (ENOLCK), no clean-up can take one
    // either, so the file stays safe from them unlocked.
    if (lock >= 0) FlockRetrying(lock, LOCK_EX);
    if (lock < 0 || (mode != 0 && ::fchmod(fd, mode) != 0)) {
      error = errno;
      if (lock >= 0) ::close(lock);
      ::close(fd);
      ::unlinkat(fd_, name.c_str(), 0);
      fd = -1;
    }
  }
  if (lockable_) FlockRetrying(fd_, LOCK_UN);
  errno = fd < 0 ? error : 0;
  return fd;
}

void OutputDirectory::Lock() {
  if (lockable_) FlockRetrying(fd_, LOCK_EX);
}

void OutputDirectory::Unlock() {
  if (lockable_) FlockRetrying(fd_, LOCK_UN);
}

void OutputDirectory::RemoveDeadTemporaries() {
  if (!lockable_) return;
  const int listing = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* entries = ::fdopendir(listing);
  if (entries == nullptr) {
    ::close(listing);
    return;
  }
  std::vector<std::string> candidates;
  while (const dirent* entry = ::readdir(entries)) {
    if (OutputSet::IsTemporaryName(entry->d_name)) candidates.push_back(entry->d_name);
  }
  ::closedir(entries);
  if (candidates.empty()) return;
  Lock();
  for (const std::string& name : candidates) {
    const int fd = OpenDeadTemporary(fd_, name);
    if (fd < 0) continue;
    struct stat opened, named;
    // Only the file that was checked: the name may have been reused meanwhile.
    if (::fstat(fd, &opened) == 0 && ::fstatat(fd_, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        opened.st_dev == named.st_dev && opened.st_ino == named.st_ino)
      ::unlinkat(fd_, name.c_str(), 0);
    ::close(fd);
  }
  Unlock();
}

}  // namespace minihost
