// File-name parts: drive, directory, base name, version and extension.

#include <string>

#include "host/TfioFile.h"
#include "host/TtxtText.h"
#include "minihost/base/ErrorReports.h"

extern "C" wchar_t* tfnp_FileNameGet(const wchar_t* name, int parts, int reserved,
                                     TerrErrorReportHandle error) {
  (void)reserved;
  if (name == nullptr) {
    minihost::RecordError(error, L"No file name was given.");
    return nullptr;
  }
  const std::wstring path(name);
  // POSIX paths have neither drive nor version; the directory keeps its '/'.
  const size_t slash = path.rfind(L'/');
  const size_t fileStart = slash == std::wstring::npos ? 0 : slash + 1;
  const std::wstring directory = path.substr(0, fileStart);
  const std::wstring file = path.substr(fileStart);
  // The extension is the last '.'-suffix of the file name; the leading dot of a
  // hidden file, "." and ".." are not extensions.
  size_t dot = file.rfind(L'.');
  if (dot == 0 || file == L"..") dot = std::wstring::npos;
  const std::wstring base = file.substr(0, dot);
  const std::wstring extension = dot == std::wstring::npos ? std::wstring() : file.substr(dot);

  std::wstring result;
  if (parts & TFNP_DIRECTORY) result += directory;
  if (parts & TFNP_BASE) result += base;
  if (parts & TFNP_EXTENSION) result += extension;
  return tstr_Duplicate(result.c_str());
}
