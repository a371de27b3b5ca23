// The captures of logged warnings: each keeps every warning logged while it lives.

#include "minihost/testing/LogCapture.h"

#include <map>
#include <mutex>

#include "minihost/base/LogSeam.h"

namespace minihost {

namespace {

typedef std::vector<std::pair<std::wstring, std::wstring>> WarningList;

struct CaptureState {
  std::mutex mutex;
  std::map<const LogCapture*, WarningList> captures;
};

CaptureState& State() {
  static CaptureState* state = new CaptureState;  // outlives every static channel
  return *state;
}

}  // namespace

LogCapture::LogCapture() {
  CaptureState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  // Indexing alone inserts an empty list under this object's address; WarningLogged reaches only
  // the captures entered here.
  state.captures[this];
}

LogCapture::~LogCapture() {
  CaptureState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.captures.erase(this);
}

// The list is copied while the lock is held, so warnings logged later do not change what the
// caller got.
WarningList LogCapture::Warnings() const {
  CaptureState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.captures[this];
}

// Each living capture gets its own entry: with two alive, one warning is stored twice, and with
// none it is not kept. The lock keeps captures from being added or erased during the loop.
void seam::WarningLogged(const std::wstring& channel, const std::wstring& message) {
  CaptureState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  for (auto& capture : state.captures) capture.second.emplace_back(channel, message);
}

}  // namespace minihost
