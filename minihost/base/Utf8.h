#pragma once
// UTF-8 and wide strings. Implemented in Utf8.cpp.

#include <cstddef>
#include <cstdint>
#include <string>

namespace minihost {

std::string ToUtf8(const std::wstring& text);
std::wstring FromUtf8(const std::string& text);
// The length of the well-formed UTF-8 sequence at text[i] (1 to 4), its code
// point in code; 0 when none starts there (a stray byte, a sequence cut short,
// an overlong form, a surrogate, a value beyond U+10FFFF).
size_t Utf8SequenceAt(const std::string& text, size_t i, uint32_t& code);

}  // namespace minihost
