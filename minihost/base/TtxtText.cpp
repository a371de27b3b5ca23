// Host strings: duplication, formatting, string lists and the path form.

#include "host/TtxtText.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "minihost/base/ErrorReports.h"

extern "C" {

wchar_t* tstr_Duplicate(const wchar_t* text) {
  if (text == nullptr) return nullptr;
  const size_t length = std::wcslen(text);
  wchar_t* copy = static_cast<wchar_t*>(std::malloc((length + 1) * sizeof(wchar_t)));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text, (length + 1) * sizeof(wchar_t));
  return copy;
}

wchar_t* tstr_Sprintf(wchar_t* buffer, const wchar_t* format, TerrErrorReportHandle error, ...) {
  if (buffer != nullptr) {
    // The size of a caller's buffer is unknown: writing into it could overflow.
    minihost::RecordError(error, L"tstr_Sprintf only formats into a new string.");
    return nullptr;
  }
  if (format == nullptr) {
    minihost::RecordError(error, L"tstr_Sprintf was given no format.");
    return nullptr;
  }
  va_list arguments;
  va_start(arguments, error);
  std::wstring out;
  bool failed = false;
  for (const wchar_t* p = format; !failed && *p != L'\0'; ++p) {
    if (*p != L'%') {
      out += *p;
      continue;
    }
    const wchar_t* directive = p;
    ++p;
    const bool isLong = *p == L'l';
    if (isLong) ++p;
    if (*p == L's') {
      const wchar_t* text = va_arg(arguments, const wchar_t*);
      out += text != nullptr ? text : L"(null)";
    } else if (*p == L'd') {
      out += isLong ? std::to_wstring(va_arg(arguments, long)) : std::to_wstring(va_arg(arguments, int));
    } else if (*p == L'%' && !isLong) {
      out += L'%';
    } else {
      const size_t length =
          *p == L'\0' ? static_cast<size_t>(p - directive) : static_cast<size_t>(p - directive + 1);
      minihost::RecordError(error,
                            L"tstr_Sprintf cannot format \"" + std::wstring(directive, length) + L"\".");
      failed = true;
    }
  }
  va_end(arguments);
  if (failed) return nullptr;
  return tstr_Duplicate(out.c_str());
}

void tstr_Free(void* text) { std::free(text); }

void tstr_StringListDelete(TstrStringListP list, TerrErrorReportHandle error) {
  (void)error;
  if (list == nullptr) return;
  for (wchar_t** entry = list; *entry != nullptr; ++entry) tstr_Free(*entry);
  tstr_Free(list);
}

}  // extern "C"

namespace ttxt {

// On POSIX the host's path form of a text is the text itself.
std::wstring widen(const wchar_t* text) { return text != nullptr ? std::wstring(text) : std::wstring(); }

std::wstring twiden(const std::wstring& text) { return text; }

}  // namespace ttxt
