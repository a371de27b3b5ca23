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
