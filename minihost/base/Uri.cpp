// URIs and the dataset names they stand for.

#include "host/Uri.h"

#include <cwctype>
#include <string>

#include "host/LayerStack.h"
#include "host/TerrException.h"
#include "host/TtxtText.h"
#include "minihost/base/Utf8.h"

namespace urilib {

URI::URI(const std::wstring& text) : text_(text) {}

}  // namespace urilib

namespace {

bool StartsWithFolded(const std::wstring& text, const std::wstring& lowerPrefix) {
  if (text.size() < lowerPrefix.size()) return false;
  for (size_t i = 0; i < lowerPrefix.size(); ++i) {
    const wchar_t c = text[i] >= L'A' && text[i] <= L'Z' ? text[i] - L'A' + L'a' : text[i];
    if (c != lowerPrefix[i]) return false;
  }
  return true;
}

// "scheme://" at the start of text.
bool HasScheme(const std::wstring& text) {
  const size_t colon = text.find(L"://");
  if (colon == std::wstring::npos || colon == 0 || !std::iswalpha(text[0])) return false;
  for (size_t i = 1; i < colon; ++i) {
    const wchar_t c = text[i];
    if (!(std::iswalnum(c) || c == L'+' || c == L'-' || c == L'.')) return false;
  }
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent escapes decode to bytes of UTF-8. A malformed escape, and one that
// would put a NUL into the path, stays as written.
std::wstring PercentDecoded(const std::wstring& text) {
  const std::string bytes = minihost::ToUtf8(text);
  std::string decoded;
  decoded.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '%' && i + 2 < bytes.size()) {
      const int high = HexValue(bytes[i + 1]), low = HexValue(bytes[i + 2]);
      if (high >= 0 && low >= 0 && (high | low) != 0) {
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    decoded += bytes[i];
  }
  return minihost::FromUtf8(decoded);
}

}  // namespace

namespace tstk {

wchar_t* GetDatasetNameFromURI(const urilib::URI& uri) {
  TerrException error("Uri", "tstk::GetDatasetNameFromURI");
  const std::wstring& text = uri.Text();
  if (StartsWithFolded(text, L"file:")) {
    std::wstring rest = text.substr(5);
    if (rest.compare(0, 2, L"//") == 0) {
      rest.erase(0, 2);
      if (StartsWithFolded(rest, L"localhost/")) rest.erase(0, 9);
      if (rest.empty() || rest[0] != L'/') {
        error.Throw(__LINE__, (L"The URI " + text + L" does not name a file on this machine.").c_str());
      }
    } else if (rest.empty() || rest[0] != L'/') {
      error.Throw(__LINE__, (L"The URI " + text + L" does not name an absolute file path.").c_str());
    }
    return tstr_Duplicate(PercentDecoded(rest).c_str());
  }
  if (HasScheme(text)) {
    error.Throw(__LINE__, (L"The URI " + text + L" does not name a file.").c_str());
  }
  return tstr_Duplicate(text.c_str());
}

}  // namespace tstk
