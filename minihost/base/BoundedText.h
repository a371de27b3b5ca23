#pragma once
// Whole text files read in bounded memory. Implemented in BoundedText.cpp.

#include <cstddef>
#include <string>

namespace minihost {

// The most a preference (INI) file may hold.
constexpr size_t kPreferenceFileLimit = size_t{4} << 20;

enum class BoundedRead { Read, TooLarge, Failed };

// Reads the file at path (any kind: a FIFO or /dev/zero too) into text when
// it holds at most limit bytes; never holds more than limit + 1 of them.
// Failed leaves errno set.
BoundedRead ReadBoundedText(const std::string& path, size_t limit, std::string& text);

// "4 MiB", "64 KiB", "100 bytes": a limit for messages.
std::string LimitText(size_t limit);

}  // namespace minihost
