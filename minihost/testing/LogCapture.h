#pragma once
// Capture of logged warnings for tests. Implemented in base/TamsorLog.cpp.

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
