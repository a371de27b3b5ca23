/*
 * Copies a byte string and puts U+FFFD where XML cannot hold the input. XmlSafeText walks the
 * bytes, SequenceLength decodes and validates the sequence at each position, and XmlAllows then
 * judges the decoded code point.
 */
#include "minihost/XmlText.h"

#include <cstdint>

namespace minihost {

namespace {

const char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

bool XmlAllows(uint32_t code) {
  if (code < 0x20) return code == 0x09 || code == 0x0A || code == 0x0D;
  return code != 0xFFFE && code != 0xFFFF;
}

// The length of the well-formed UTF-8 sequence at text[i], 0 when there is none.
size_t SequenceLength(const std::string& text, size_t i, uint32_t& code) {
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
  // Must precede the loop, which reads text[i + k] without a bounds check.
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    const uint8_t next = static_cast<uint8_t>(text[i + k]);
    if ((next & 0xC0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3F);
  }
  // The minimum catches overlong forms: C0 80 decodes to 0, below 0x80.
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::string XmlSafeText(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    uint32_t code = 0;
    const size_t length = SequenceLength(bytes, i, code);
    if (length == 0) {
      out += kReplacement;
      // Only one byte is skipped, so a valid character after it survives: E2 41 becomes U+FFFD and
      // A.
      ++i;
    } else {
      if (XmlAllows(code)) {
        out.append(bytes, i, length);
      } else {
        out += kReplacement;
      }
      i += length;
    }
  }
  return out;
}

}  // namespace minihost
