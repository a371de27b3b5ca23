/*
 * Reads a file of the open save whole into memory, and writes new contents over it. Reading looks
 * the path up in the save, so inside one the bytes come from the temporary file; writing hands the
 * final path to the host's tfio layer while the write tap is held off. Either step raises on
 * failure, so a caller that gets past it has a complete result.
 */
#include "minihost/files/PendingFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/TerrException.h"
#include "host/TfioFile.h"
#include "minihost/base/Utf8.h"
#include "minihost/files/SaveSet.h"
#include "minihost/files/SaveTransaction.h"
#include "minihost/files/WriteTap.h"

namespace minihost {

namespace {

bool ReadWhole(const std::string& path, std::vector<unsigned char>& bytes) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  unsigned char buffer[1 << 16];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  const bool read = std::ferror(file) == 0;
  // fclose may change errno, and ReadPendingFile builds its message from it, so the value left by
  // the read is carried across the close.
  const int error = errno;
  std::fclose(file);
  errno = error;
  return read;
}

}  // namespace

std::vector<unsigned char> ReadPendingFile(const std::wstring& path, const std::wstring& what) {
  TerrException error("PendingFile", "minihost::ReadPendingFile");
  if (tfio_FileIsRegular(path.c_str(), nullptr) == 0) {
    error.Throw(__LINE__, (what + L"it is not a regular file.").c_str());
  }
  std::vector<unsigned char> bytes;
  if (!ReadWhole(saveset::ReadPath(path), bytes)) {
    error.Throw(__LINE__, (what + FromUtf8(std::strerror(errno))).c_str());
  }
  return bytes;
}

void ReplacePendingFile(const std::wstring& path, const unsigned char* bytes, size_t size) {
  const UntappedWrites untapped;
  tfio_File* file = tfio_fopen(path.c_str(), "wb");
  bool written = file != nullptr && tfio_fwrite(bytes, 1, size, file) == size;
  // Buffered bytes may reach the disk only at the close, so a failed close counts as a failed
  // write.
  if (file != nullptr && tfio_fclose(file) != 0) written = false;
  if (!written) {
    TerrException("PendingFile", "minihost::ReplacePendingFile")
        .Throw(__LINE__, (L"Cannot write " + SaveFailureReason()).c_str());
  }
}

}  // namespace minihost
