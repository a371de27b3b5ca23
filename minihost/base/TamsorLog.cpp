// Log channels: a process-wide level threshold and warnings to standard error
// or a sink; the build for tests also hands each warning to its captures.

#include "host/TamsorLog.h"

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>

#include "minihost/base/Logging.h"
#include "minihost/base/Utf8.h"
#ifdef MINIHOST_TEST_SEAMS
#include "minihost/base/LogSeam.h"
#endif

namespace {

std::atomic<int> threshold{TamsorLog::LevelWarning};

struct LogState {
  std::mutex mutex;
  std::map<std::wstring, int> channelsCreated;
  minihost::LogSink sink;
};

LogState& State() {
  static LogState* state = new LogState;  // outlives every static channel
  return *state;
}

}  // namespace

namespace TamsorLog {

Log::Log(const std::wstring& name) : name_(name) {
  LogState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  ++state.channelsCreated[name];
}

Log::~Log() = default;

bool Log::IsEnabled(int level) const { return level >= threshold.load(); }

void Log::LogWarning(const std::wstring& message) {
  if (!IsEnabled(LevelWarning)) return;
  LogState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  if (state.sink) {
    state.sink(name_, message);
  } else {
    std::fprintf(stderr, "WARNING: %s: %s\n", minihost::ToUtf8(name_).c_str(),
                 minihost::ToUtf8(message).c_str());
    std::fflush(stderr);
  }
#ifdef MINIHOST_TEST_SEAMS
  minihost::seam::WarningLogged(name_, message);
#endif
}

}  // namespace TamsorLog

namespace minihost {

void SetLogThreshold(int level) { threshold.store(level); }

void SetLogSink(LogSink sink) {
  LogState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.sink = std::move(sink);
}

int LogChannelsCreated(const std::wstring& name) {
  LogState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  auto found = state.channelsCreated.find(name);
  return found != state.channelsCreated.end() ? found->second : 0;
}

}  // namespace minihost
