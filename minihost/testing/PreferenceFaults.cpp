// The preference query that is to fail next, and its message.

#include "minihost/testing/PreferenceFaults.h"

#include <mutex>

#include "minihost/base/PreferenceSeam.h"

namespace minihost {

namespace {

// One pending fault shared by the thread that sets it and the threads that query; mutex guards
// both other fields.
struct PreferenceFault {
  std::mutex mutex;
  bool failNext = false;
  std::wstring message;
};

PreferenceFault& Fault() {
  // Allocated once and not deleted, so a query made during static destruction still finds a live
  // mutex.
  static PreferenceFault* fault = new PreferenceFault;
  return *fault;
}

}  // namespace

void FailNextPreferenceQuery(const std::wstring& message) {
  PreferenceFault& fault = Fault();
  std::lock_guard<std::mutex> lock(fault.mutex);
  fault.failNext = true;
  fault.message = message;
}

bool seam::PreferenceQueryFails(std::wstring& message) {
  PreferenceFault& fault = Fault();
  std::lock_guard<std::mutex> lock(fault.mutex);
  if (!fault.failNext) return false;
  // Each fault is spent by one query. Setting two faults before a query leaves one, with the later
  // message.
  fault.failNext = false;
  message = fault.message;
  return true;
}

}  // namespace minihost
