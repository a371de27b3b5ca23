#pragma once
// Text helpers that the front ends share.

#include <algorithm>
#include <cctype>
#include <string>

// The text with its ASCII letters in upper case, as option keys and format
// names are matched.
inline std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

// True when text is one or more of the digits 0 to 9 and nothing else.
inline bool AllDigits(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}
