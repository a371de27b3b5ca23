#pragma once
// UTF-8 and wide strings. Implemented in Utf8.cpp.

#include <cstddef>
#include <cstdint>
#include <string>

namespace minihost {

// Each byte that starts no well-formed sequence (see Utf8SequenceAt) becomes
// U+DC80-U+DCFF in FromUtf8 and that byte again in ToUtf8, so any bytes (a
// file name that is not UTF-8) come back unchanged: ToUtf8(FromUtf8(b)) == b.
// Other surrogates and values beyond U+10FFFF become U+FFFD in ToUtf8.
std::string ToUtf8(const std::wstring& text);
std::wstring FromUtf8(const std::string& text);
// The length of the well-formed UTF-8 sequence at text[i] (1 to 4), its code
// point in code; 0 when none starts there (a stray byte, a sequence cut short,
// an overlong form, a surrogate, a value beyond U+10FFFF).
size_t Utf8SequenceAt(const std::string& text, size_t i, uint32_t& code);

}  // namespace minihost
