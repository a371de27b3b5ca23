#include "minihost/base/NumberText.h"

#include <charconv>
#include <cmath>

namespace minihost {

// Plain decimals for the magnitudes of coordinates, pixel sizes and statistics
// (500000, not 5e+05), the exponent form only for very large or small values.
std::string RoundTripText(double value) {
  char buffer[400];
  const double magnitude = std::fabs(value);
  const bool plain = magnitude == 0.0 || (magnitude >= 1e-5 && magnitude < 1e17);
  std::to_chars_result result =
      plain ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
            : std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace minihost
