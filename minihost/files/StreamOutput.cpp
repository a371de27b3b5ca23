/*
 * Decides from a path's spelling and its resolved directory whether an output is a descriptor, an
 * ordinary file or a refused system name. Opening is a separate step: the number that
 * ClassifyStreamOutput yields goes to OpenDescriptorStream, which is where a closed or read-only
 * descriptor fails. No state is kept between calls.
 */
#include "minihost/files/StreamOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "minihost/files/OutputDirectory.h"

namespace minihost {

namespace {

// Nine digits at most, so that atoi cannot overflow an int: 999999999 still fits.
bool AllDigits(const std::string& text) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The directory with every link resolved; as written when it cannot be.
std::string Resolved(const std::string& directory) {
  char* resolved = ::realpath(directory.c_str(), nullptr);
  if (resolved == nullptr) return directory;
  const std::string text(resolved);
  std::free(resolved);
  return text;
}

// The added slash keeps the match to whole components: "/dev" covers "/dev/shm" but not "/device".
bool StartsWithDirectory(const std::string& path, const std::string& directory) {
  return path == directory || path.compare(0, directory.size() + 1, directory + "/") == 0;
}

// "/proc/<this process>/fd" or "/proc/<this process>/task/<thread>/fd".
bool IsOwnDescriptorDirectory(const std::string& directory) {
  const std::string own = "/proc/" + std::to_string(::getpid());
  if (directory == own + "/fd") return true;
  const std::string task = own + "/task/";
  // The 4 is one digit plus "/fd", the shortest possible rest; "123/fd" passes as thread 123.
  if (directory.compare(0, task.size(), task) != 0 || directory.size() < task.size() + 4) return false;
  const std::string rest = directory.substr(task.size());
  return rest.size() > 3 && rest.compare(rest.size() - 3, 3, "/fd") == 0 &&
         AllDigits(rest.substr(0, rest.size() - 3));
}

}  // namespace

StreamOutputKind ClassifyStreamOutput(const std::string& path, int& descriptor) {
  descriptor = -1;
  if (path == "/vsistdout/" || path == "/vsistdout") {
    descriptor = STDOUT_FILENO;
    return StreamOutputKind::Descriptor;
  }
  const std::string name = NameOf(path);
  // Only the directory is resolved: following the last component too would turn /dev/stdout into
  // whatever it has open and lose the descriptor.
  const std::string directory = Resolved(DirectoryOf(path));
  if (directory == "/dev") {
    const char* const standard[] = {"stdin", "stdout", "stderr"};
    for (int fd = 0; fd < 3; ++fd) {
      if (name == standard[fd]) descriptor = fd;
    }
  } else if (IsOwnDescriptorDirectory(directory) && AllDigits(name)) {
    descriptor = std::atoi(name.c_str());
  }
  if (descriptor >= 0) return StreamOutputKind::Descriptor;
  const bool system =
      (StartsWithDirectory(directory, "/dev") && !StartsWithDirectory(directory, "/dev/shm")) ||
      StartsWithDirectory(directory, "/proc");
  if (!system) return StreamOutputKind::File;
  // stat follows links, so a link to a device counts as one; a missing name, a regular file or a
  // directory is refused.
  struct stat info;
  const bool device = ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
  return device ? StreamOutputKind::File : StreamOutputKind::Refused;
}

bool IsStandardOutputStream(const std::string& path) {
  int descriptor;
  if (ClassifyStreamOutput(path, descriptor) != StreamOutputKind::Descriptor) return false;
  if (descriptor == STDOUT_FILENO) return true;
  // Other descriptors match by device and inode, as /dev/stderr does after 2>&1.
  struct stat named, standard;
  return ::fstat(descriptor, &named) == 0 && ::fstat(STDOUT_FILENO, &standard) == 0 &&
         named.st_dev == standard.st_dev && named.st_ino == standard.st_ino;
}

FILE* OpenDescriptorStream(int descriptor) {
  const int flags = ::fcntl(descriptor, F_GETFL);
  if (flags < 0) return nullptr;
  if ((flags & O_ACCMODE) == O_RDONLY) {
    errno = EBADF;
    return nullptr;
  }
  // The copy is numbered 3 or higher, so it never fills a closed standard slot, and closing the
  // stream leaves the caller's descriptor open.
  const int copy = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
  if (copy < 0) return nullptr;
  // "w" on a descriptor truncates nothing and keeps its O_APPEND.
  FILE* stream = ::fdopen(copy, "wb");
  if (stream == nullptr) {
    const int error = errno;
    ::close(copy);
    errno = error;
  }
  return stream;
}

}  // namespace minihost
