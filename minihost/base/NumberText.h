#pragma once
// Locale-independent text of numbers for the files the host writes.

#include <string>

namespace minihost {

// The shortest text that reads back as exactly value, whatever the process locale.
std::string RoundTripText(double value);

}  // namespace minihost
