/*
 * A log channel known by name. Level values rise with severity, from LevelDebug at 1 to LevelError
 * at 4.
 */
#pragma once
// Host log channels.

#include <string>

namespace TamsorLog {

enum Level { LevelError = 4, LevelWarning = 3, LevelInfo = 2, LevelDebug = 1 };

class Log {
 public:
  explicit Log(const std::wstring& name);
  virtual ~Log();

  const std::wstring& Name() const { return name_; }
  bool IsEnabled(int level) const;
  void LogWarning(const std::wstring& message);

 private:
  std::wstring name_;
};

}  // namespace TamsorLog
