#include "minihost/files/OutputDirectory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "host/TamsorLog.h"
#include "minihost/base/Utf8.h"
#include "minihost/files/OutputSet.h"
#include "minihost/files/SaveSignals.h"
#ifdef MINIHOST_TEST_SEAMS
#include "minihost/files/FileFaultSeam.h"
#endif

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

// How long a lock that another process holds on a directory is waited for.
// How long a save waits for a lock another process holds on its directory.
int LockWaitMilliseconds() {
  const int usual = 30000;
#ifdef MINIHOST_TEST_SEAMS
  return seam::DirectoryLockWaitMilliseconds(usual);
#else
  return usual;
#endif
}

TamsorLog::Log& Channel() {
  static TamsorLog::Log* log = new TamsorLog::Log(L"SaveTransaction");
  return *log;
}

bool ProcessFdPathsWork() {
  static const bool work = ::access("/proc/self/fd", X_OK) == 0;
  return work;
}

// What name holds: nothing (0), or its file type bits.
mode_t TypeOf(int directory, const std::string& name) {
  struct stat info;
  return ::fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 ? (info.st_mode & S_IFMT) : 0;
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

// Removes name when it is a dead save's temporary, and only the file that was checked: the
// name may have been reused meanwhile. True when it is gone.
bool RemoveIfDead(int directory, const std::string& name) {
  const int fd = OpenDeadTemporary(directory, name);
  if (fd < 0) return TypeOf(directory, name) == 0;
  struct stat opened, named;
  bool removed = false;
  if (::fstat(fd, &opened) == 0 && ::fstatat(directory, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
      opened.st_dev == named.st_dev && opened.st_ino == named.st_ino)
    removed = ::unlinkat(directory, name.c_str(), 0) == 0;
  ::close(fd);
  return removed;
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
  if (!lockable)
    Channel().LogWarning(FromUtf8(path) +
                         L" can be written but not read: a save there cannot lock it against other saves"
                         L" or remove what killed saves left in it.");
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
// save's file before its lock is taken. The signals wait from the create to
// the registration, so that no handler misses the file.
int OutputDirectory::CreateTemporary(mode_t mode, std::string& name, int& lock, int& slot) {
  if (!LockAs(LOCK_SH)) return -1;
  int fd = -1;
  int error = EEXIST;
  {
    const savesignals::SignalsDeferred deferred;
    for (int attempt = 0; attempt < 16 && fd < 0 && error == EEXIST; ++attempt) {
      name = OutputSet::TemporaryName();
      fd = ::openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
      if (fd < 0) error = errno;
    }
    if (fd >= 0) {
      lock = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
      // Where the file system has no locks (ENOLCK), no clean-up can take one
      // either, so the file stays safe from them unlocked.
      if (lock >= 0) {
        while (::flock(lock, LOCK_EX) != 0 && errno == EINTR) {
        }
        slot = savesignals::Register(fd_, name);
      } else {
        error = errno;
        ::close(fd);
        ::unlinkat(fd_, name.c_str(), 0);
        fd = -1;
      }
    }
  }
  Unlock();
  errno = fd < 0 ? error : 0;
  return fd;
}

bool OutputDirectory::LockAs(int operation) {
  if (!lockable_) return true;
  const auto start = std::chrono::steady_clock::now();
  bool warned = false;
  for (;;) {
    if (::flock(fd_, operation | LOCK_NB) == 0) return true;
    // A file system without locks (ENOLCK) has nothing to wait for.
    if (errno != EWOULDBLOCK && errno != EINTR) return true;
    const auto waited = std::chrono::steady_clock::now() - start;
    if (waited >= std::chrono::milliseconds(LockWaitMilliseconds())) {
      errno = EWOULDBLOCK;
      return false;
    }
    if (!warned && waited >= std::chrono::seconds(1)) {
      Channel().LogWarning(L"Waiting for " + FromUtf8(path_) + L": another process holds a lock on it.");
      warned = true;
    }
    // Signals stay deliverable while the save waits.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool OutputDirectory::Lock() { return LockAs(LOCK_EX); }

void OutputDirectory::Unlock() {
  if (lockable_) ::flock(fd_, LOCK_UN);
}

void OutputDirectory::RestoreOlderFile(const std::string& aside) {
  const std::string name = OutputSet::OlderFileOf(aside);
  if (name.empty() || TypeOf(fd_, aside) == 0) return;
  if (TypeOf(fd_, name) != 0) {
    ::unlinkat(fd_, aside.c_str(), 0);
    return;
  }
  if (::renameat2(fd_, aside.c_str(), fd_, name.c_str(), RENAME_NOREPLACE) != 0 &&
      (errno == EINVAL || errno == ENOSYS))
    ::renameat(fd_, aside.c_str(), fd_, name.c_str());
}

// Temporaries whose writer is gone, the files a library wrote beside them,
// and the older files a killed commit kept aside (put back where their name
// was left empty).
void OutputDirectory::RemoveDeadTemporaries() {
  if (!lockable_) return;
  const int listing = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* entries = ::fdopendir(listing);
  if (entries == nullptr) {
    ::close(listing);
    return;
  }
  std::vector<std::string> temporaries, companions, asides;
  while (const dirent* entry = ::readdir(entries)) {
    const std::string name = entry->d_name;
    if (OutputSet::IsTemporaryName(name)) {
      temporaries.push_back(name);
    } else if (!OutputSet::CompanionOf(name).empty()) {
      companions.push_back(name);
    } else if (!OutputSet::OlderFileOf(name).empty()) {
      asides.push_back(name);
    }
  }
  ::closedir(entries);
  if (temporaries.empty() && companions.empty() && asides.empty()) return;
  if (!Lock()) return;
  for (const std::string& name : temporaries) RemoveIfDead(fd_, name);
  // A companion goes with its temporary: once that is gone, or dead.
  for (const std::string& name : companions) {
    const std::string owner = OutputSet::CompanionOf(name);
    if (TypeOf(fd_, owner) == 0 || RemoveIfDead(fd_, owner)) {
      if (TypeOf(fd_, name) == S_IFREG) ::unlinkat(fd_, name.c_str(), 0);
    }
  }
  for (const std::string& name : asides) RestoreOlderFile(name);
  Unlock();
}

}  // namespace minihost
