#pragma once
// Capture of logged warnings for tests, handed over by the log through
// base/LogSeam.h. Implemented in LogCapture.cpp.

#include <string>
#include <utility>
#include <vector>

namespace minihost {

// Every warning logged from now on is also kept; returns (channel, message) pairs.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  std::vector<std::pair<std::wstring, std::wstring>> Warnings() const;
};

}  // namespace minihost
