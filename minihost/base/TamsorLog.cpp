// Log channels: a process-wide level threshold, warnings to standard error,
// and captures that keep what was logged.

#include "host/TamsorLog.h"

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>

#include "minihost/base/Logging.h"
#include "minihost/base/Utf8.h"
#include "minihost/testing/LogCapture.h"

namespace {

std::atomic<int> threshold{TamsorLog::LevelWarning};

typedef std::vector<std::pair<std::wstring, std::wstring>> Warnings;

struct LogState {
  std::mutex mutex;
  std::map<std::wstring, int> channelsCreated;
  std::map<const minihost::LogCapture*, Warnings> captures;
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
  for (auto& capture : state.captures) capture.second.emplace_back(name_, message);
}

}  // namespace TamsorLog

namespace minihost {

void SetLogThreshold(int level) { threshold.store(level); }

void SetLogSink(LogSink sink) {
  LogState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.sink = std::move(sink);
}

LogCapture::LogCapture() {
  LogState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.captures[this];
}

LogCapture::~LogCapture() {
  LogState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.captures.erase(this);
}

std::vector<std::pair<std::wstring, std::wstring>> LogCapture::Warnings() const {
  LogState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.captures[this];
}

int LogChannelsCreated(const std::wstring& name) {
  LogState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  auto found = state.channelsCreated.find(name);
  return found != state.channelsCreated.end() ? found->second : 0;
}

}  // namespace minihost
