#pragma once
// Text helpers that the front ends share.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

// The text with its ASCII letters in upper case, as option keys and format
// names are matched.
inline std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

// The text without the spaces and tabs around it.
inline std::string Trimmed(const std::string& text) {
  const std::string::size_type first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// True when text is one or more of the digits 0 to 9 and nothing else.
inline bool AllDigits(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Names are bytes end to end: UTF-8 text as the module's wide strings and
// back, bytes that are not UTF-8 mapped to U+DC80..U+DCFF and back.
std::wstring Wide(const std::string& text);
std::string Utf8(const std::wstring& text);

// The length of the valid UTF-8 sequence at text[i] with its code point in
// code; 0 when none starts there.
size_t Utf8SequenceAt(const std::string& text, size_t i, uint32_t& code);
