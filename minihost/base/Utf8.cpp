// Conversion between wide strings (UTF-32 code points) and UTF-8, lossless for
// any bytes: a byte of no valid sequence stands as U+DC80-U+DCFF (as Python's
// surrogateescape), so that names that are not UTF-8 survive the round trip.

#include "minihost/base/Utf8.h"

#include <cstdint>

namespace minihost {

namespace {

const char32_t kReplacement = 0xFFFD;
const uint32_t kEscapedBytes = 0xDC00;  // U+DC80 + (byte - 0x80)

bool IsScalarValue(uint32_t code) { return code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF); }

bool IsEscapedByte(uint32_t code) { return code >= kEscapedBytes + 0x80 && code <= kEscapedBytes + 0xFF; }

void AppendUtf8(uint32_t code, std::string& out) {
  if (IsEscapedByte(code)) {
    out += static_cast<char>(code - kEscapedBytes);
    return;
  }
  if (!IsScalarValue(code)) code = kReplacement;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

std::string ToUtf8(const std::wstring& text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t c : text) AppendUtf8(static_cast<uint32_t>(c), out);
  return out;
}

size_t Utf8SequenceAt(const std::string& text, size_t i, uint32_t& code) {
  const uint8_t lead = static_cast<uint8_t>(text[i]);
  size_t length;
  uint32_t minimum;
  if (lead < 0x80) {
    code = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, code = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code = lead & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    const uint8_t next = static_cast<uint8_t>(text[i + k]);
    if ((next & 0xC0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3F);
  }
  return code >= minimum && IsScalarValue(code) ? length : 0;
}

std::wstring FromUtf8(const std::string& text) {
  std::wstring out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    uint32_t code = 0;
    const size_t length = Utf8SequenceAt(text, i, code);
    if (length == 0) {
      // Only a byte of 0x80 or more starts no sequence.
      out += static_cast<wchar_t>(kEscapedBytes + static_cast<uint8_t>(text[i]));
      ++i;
    } else {
      out += static_cast<wchar_t>(code);
      i += length;
    }
  }
  return out;
}

}  // namespace minihost
