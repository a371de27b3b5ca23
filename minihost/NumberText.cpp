/*
 * Formats a double with std::to_chars, whose shortest form reads back as the same value.
 */
#include "minihost/NumberText.h"

#include <charconv>

namespace minihost {

std::string RoundTripText(double value) {
  char buffer[64];
  std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace minihost
