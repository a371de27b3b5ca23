#pragma once
// Host text utilities: owned wide C strings, string duplication and formatting,
// and the host's path form.

#include <cstddef>
#include <string>

#include "TerrException.h"

extern "C" {
// A new copy of text (null for null), released with tstr_Free.
wchar_t* tstr_Duplicate(const wchar_t* text);
// A new formatted string. %s takes a wide string, %d an int, %ld a long, %% a percent sign.
// buffer must be null. Null with a report on failure.
wchar_t* tstr_Sprintf(wchar_t* buffer, const wchar_t* format, TerrErrorReportHandle error, ...);
void tstr_Free(void* text);

// A host string list: a null-terminated array of wide strings.
typedef wchar_t** TstrStringListP;
void tstr_StringListDelete(TstrStringListP list, TerrErrorReportHandle error);
}

// Owns one wide C string allocated by the host.
class TtxtTextU {
 public:
  TtxtTextU() = default;
  explicit TtxtTextU(wchar_t* text) : text_(text) {}
  TtxtTextU(const TtxtTextU&) = delete;
  TtxtTextU& operator=(const TtxtTextU&) = delete;
  ~TtxtTextU() { tstr_Free(text_); }

  TtxtTextU& operator=(wchar_t* text) {
    if (text != text_) {
      tstr_Free(text_);
      text_ = text;
    }
    return *this;
  }

  const wchar_t* Get() const { return text_; }
  operator const wchar_t*() const { return text_; }
  bool IsEmpty() const { return text_ == nullptr; }

 private:
  wchar_t* text_ = nullptr;
};

namespace ttxt {
// The host's path form of a text.
std::wstring widen(const wchar_t* text);
std::wstring twiden(const std::wstring& text);
}  // namespace ttxt
