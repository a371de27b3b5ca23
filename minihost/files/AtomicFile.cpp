#include "minihost/files/AtomicFile.h"

#include <cerrno>
#include <cstring>

#include "host/TfioFile.h"
#include "minihost/base/Utf8.h"
#include "minihost/files/SaveSet.h"

namespace minihost {

namespace {

std::wstring Reason(int errorNumber) { return FromUtf8(std::strerror(errorNumber)); }

bool WriteInSave(const std::wstring& path, const std::string& bytes, std::wstring& message) {
  tfio_File* file = tfio_fopen(path.c_str(), "wb");
  if (file == nullptr) {
    message = L"Cannot create " + path + L": " + Reason(errno);
    return false;
  }
  const bool written = tfio_fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const int writeError = errno;
  const bool closed = tfio_fclose(file) == 0;
  if (!written || !closed) {
    message = L"Cannot write " + path + L": " + Reason(written ? errno : writeError);
    saveset::Withdraw(path);
    return false;
  }
  return true;
}

}  // namespace

bool WriteFileAtomically(const std::wstring& path, const std::string& bytes, std::wstring& message) {
  if (saveset::Open()) return WriteInSave(path, bytes, message);
  saveset::SaveScope save(false);
  if (!WriteInSave(path, bytes, message)) return false;
  if (!save.Commit()) {
    message = L"Cannot replace " + saveset::FailureText();
    return false;
  }
  return true;
}

}  // namespace minihost
