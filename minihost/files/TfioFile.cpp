// The file layer: C stdio under wide paths (as UTF-8); the build for tests
// fails its writes and closes on demand. Inside a save, files opened for writing are the save's pending files
// and every query sees them in place of what is on disk.

#include "host/TfioFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "minihost/base/ErrorReports.h"
#include "minihost/base/Utf8.h"
#include "minihost/files/SaveSet.h"
#include "minihost/files/StreamOutput.h"
#include "minihost/files/WriteTap.h"
#ifdef MINIHOST_TEST_SEAMS
#include "minihost/files/FileFaultSeam.h"
#endif

struct tfio_File {
  FILE* stream;
  std::wstring path;  // as opened, for the failure record
  bool tapped;        // its writes go through the write tap (not a stream of a descriptor)
};

namespace {

bool StatPath(const wchar_t* path, struct stat& info) {
  return path != nullptr && ::stat(minihost::saveset::ReadPath(path).c_str(), &info) == 0;
}

bool IsDescriptorStream(const wchar_t* path) {
  int descriptor;
  return path != nullptr && minihost::ClassifyStreamOutput(minihost::ToUtf8(path), descriptor) ==
                                minihost::StreamOutputKind::Descriptor;
}

// A device, FIFO or socket at a name of the save, opened without following a
// link there and without blocking: a FIFO that has no reader yet is given a
// bounded time to get one (signals are delivered meanwhile).
FILE* OpenDirect(const std::string& name, const char* mode) {
  const int access = std::strchr(mode, '+') != nullptr ? O_RDWR : O_WRONLY;
  int fd = -1;
  for (int waited = 0; fd < 0; waited += 10) {
    fd = ::open(name.c_str(), access | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 || errno != ENXIO || waited >= 10000) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (fd < 0) return nullptr;
  const int flags = ::fcntl(fd, F_GETFL);
  FILE* stream = flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 ? ::fdopen(fd, mode) : nullptr;
  if (stream == nullptr) {
    const int error = errno;
    ::close(fd);
    errno = error;
  }
  return stream;
}

// A file of the open save: its pending file, the device it names, or a sink
// for a side file the save does not write.
FILE* OpenForSave(const std::wstring& path, const char* mode) {
  using minihost::saveset::Placement;
  Placement placement;
  std::string temporary;
  const int fd = minihost::saveset::Create(path, placement, temporary);
  switch (placement) {
    case Placement::Direct: {
      const std::string name = minihost::ToUtf8(path);
      int descriptor;
      return minihost::ClassifyStreamOutput(name, descriptor) == minihost::StreamOutputKind::Descriptor
                 ? minihost::OpenDescriptorStream(descriptor)
                 : OpenDirect(name, mode);
    }
    case Placement::Skipped:
      return std::fopen("/dev/null", mode);
    case Placement::Pending:
      break;
  }
  if (fd < 0) return nullptr;
  FILE* stream = ::fdopen(fd, mode);
  if (stream == nullptr) {
    const int error = errno;
    ::close(fd);
    minihost::saveset::Withdraw(path);
    errno = error;
  }
  return stream;
}

}  // namespace

extern "C" {

tfio_File* tfio_fopen(const wchar_t* path, const char* mode) {
  if (path == nullptr || mode == nullptr) {
    errno = EINVAL;
    return nullptr;
  }
  FILE* stream = mode[0] == 'w' && minihost::saveset::Open()
                     ? OpenForSave(path, mode)
                     : std::fopen(minihost::saveset::ReadPath(path).c_str(), mode);
  if (stream == nullptr) {
    minihost::saveset::RecordFailure(path, errno);
    return nullptr;
  }
  return new tfio_File{stream, path, !IsDescriptorStream(path)};
}

size_t tfio_fwrite(const void* data, size_t size, size_t count, tfio_File* file) {
  if (file == nullptr || (data == nullptr && size != 0 && count != 0)) {
    errno = EINVAL;
    return 0;
  }
#ifdef MINIHOST_TEST_SEAMS
  int errnoValue = 0;
  if (minihost::seam::WriteFails(errnoValue)) {
    // A short write, as a full disk gives: half the items reach the file.
    const size_t written = std::fwrite(data, size, count / 2, file->stream);
    errno = errnoValue != 0 ? errnoValue : EIO;
    minihost::saveset::RecordFailure(file->path, errno);
    return written;
  }
#endif
  if (minihost::saveset::FileSizeExceeded()) {
    errno = EFBIG;
    minihost::saveset::RecordFailure(file->path, errno);
    return 0;
  }
  const size_t written = std::fwrite(data, size, count, file->stream);
  if (file->tapped) minihost::TapWrite(file->stream, data, size, written);
  if (written != count) minihost::saveset::RecordFailure(file->path, errno);
  return written;
}

int64_t tfio_ftello(tfio_File* file) {
  if (file == nullptr) {
    errno = EINVAL;
    return -1;
  }
  return static_cast<int64_t>(::ftello(file->stream));
}

int tfio_fseeko(tfio_File* file, int64_t offset, int origin) {
  if (file == nullptr) {
    errno = EINVAL;
    return -1;
  }
  return ::fseeko(file->stream, static_cast<off_t>(offset), origin);
}

int tfio_fclose(tfio_File* file) {
  if (file == nullptr) {
    errno = EINVAL;
    return EOF;
  }
  int status = std::fclose(file->stream);
#ifdef MINIHOST_TEST_SEAMS
  int errnoValue = 0;
  if (minihost::seam::CloseFails(errnoValue)) {
    errno = errnoValue;
    status = EOF;
  }
#endif
  if (status != 0) minihost::saveset::RecordFailure(file->path, errno);
  delete file;
  return status;
}

int tfio_FileExists(const wchar_t* path, TerrErrorReportHandle error) {
  (void)error;
  struct stat info;
  return StatPath(path, info) ? 1 : 0;
}

int tfio_FileIsRegular(const wchar_t* path, TerrErrorReportHandle error) {
  (void)error;
  // A stream holds no dataset, whatever file its descriptor has open.
  struct stat info;
  return !IsDescriptorStream(path) && StatPath(path, info) && S_ISREG(info.st_mode) ? 1 : 0;
}

// Inside a save only the save's own pending file is withdrawn: files on disk
// stay until the commit.
int tfio_FileUnlink(const wchar_t* path, TerrErrorReportHandle error) {
  if (path == nullptr) {
    minihost::RecordError(error, L"No file name was given to remove.");
    return -1;
  }
  if (minihost::saveset::Open()) {
    minihost::saveset::Withdraw(path);
    return 0;
  }
  if (::unlink(minihost::ToUtf8(path).c_str()) != 0) {
    minihost::RecordError(
        error, L"Cannot remove " + std::wstring(path) + L": " + minihost::FromUtf8(std::strerror(errno)));
    return -1;
  }
  return 0;
}

}  // extern "C"
