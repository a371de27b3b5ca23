/*
 * Forwards the front ends' text conversions to minihost, which keeps its UTF-8 header out of
 * Text.h.
 */
#include "Text.h"

#include "minihost/base/Utf8.h"

std::wstring Wide(const std::string& text) { return minihost::FromUtf8(text); }

std::string Utf8(const std::wstring& text) { return minihost::ToUtf8(text); }

size_t Utf8SequenceAt(const std::string& text, size_t i, uint32_t& code) {
  return minihost::Utf8SequenceAt(text, i, code);
}
