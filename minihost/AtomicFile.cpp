/*
 * Writes the bytes to a sibling file and renames it over the target only after both the write and
 * the close have succeeded, with each failure described in the message.
 */
#include "minihost/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/TfioFile.h"
#include "minihost/HostControl.h"

namespace minihost {

namespace {

std::wstring ErrnoText() { return FromUtf8(std::strerror(errno)); }

}  // namespace

bool WriteFileAtomically(const std::wstring& path, const std::string& bytes, std::wstring& message) {
  const std::wstring temporary = path + L".partial";
  tfio_File* file = tfio_fopen(temporary.c_str(), "wb");
  if (file == nullptr) {
    message = L"Cannot create " + temporary + L": " + ErrnoText();
    return false;
  }
  const bool written = tfio_fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // The error text is saved before the fclose below can overwrite errno; if the write succeeded, a
  // failure here must come from the close, and errno is read then.
  const std::wstring writeError = written ? std::wstring() : ErrnoText();
  const bool closed = tfio_fclose(file) == 0;
  if (!written || !closed) {
    message = L"Cannot write " + path + L": " + (written ? ErrnoText() : writeError);
    std::remove(ToUtf8(temporary).c_str());
    return false;
  }
  if (std::rename(ToUtf8(temporary).c_str(), ToUtf8(path).c_str()) != 0) {
    message = L"Cannot replace " + path + L": " + ErrnoText();
    std::remove(ToUtf8(temporary).c_str());
    return false;
  }
  return true;
}

}  // namespace minihost
