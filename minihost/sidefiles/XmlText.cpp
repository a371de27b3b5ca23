/*
 * Walks the input one UTF-8 sequence at a time, copying the bytes of each allowed character
 * unchanged and appending U+FFFD for the rest.
 */
#include "minihost/sidefiles/XmlText.h"

#include <cstdint>

#include "minihost/base/Utf8.h"

namespace minihost {

namespace {

const char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

bool XmlAllows(uint32_t code) {
  if (code < 0x20) return code == 0x09 || code == 0x0A || code == 0x0D;
  return code != 0xFFFE && code != 0xFFFF;
}

}  // namespace

std::string XmlSafeText(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    uint32_t code = 0;
    const size_t length = Utf8SequenceAt(bytes, i, code);
    if (length == 0) {
      out += kReplacement;
      // Skipping a single byte lets decoding resume at the next one, so a valid character after a
      // stray byte survives.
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
