// Progress meters: the factory, the recording meter of the tests and the
// console meter of the command line.

#include "host/ProgressReporting.h"

#include <algorithm>
#include <boost/weak_ptr.hpp>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "minihost/base/ProgressMeters.h"

namespace {

typedef std::function<boost::shared_ptr<ProgressReporting::ProgressMeter>()> Creator;

std::mutex creatorMutex;
Creator& InstalledCreator() {
  static Creator* creator = new Creator;
  return *creator;
}

// The meter the factory last made on this thread: the running save's.
thread_local boost::weak_ptr<ProgressReporting::ProgressMeter> currentMeter;

// The creator of the ScopedProgressMeterCreator open on this thread, if any.
thread_local const Creator* scopedCreator = nullptr;

double MapIntoInterval(double percent, double low, double high) {
  return low + percent * (high - low) / 100.0;
}

}  // namespace

namespace ProgressReporting {

ProgressMeter::~ProgressMeter() = default;

long ProgressMeterFactory::get_ExecutionID() { return 1; }

boost::shared_ptr<ProgressMeter> ProgressMeterFactory::Create(const long& executionId) {
  (void)executionId;
  Creator creator;
  if (scopedCreator != nullptr) {
    creator = *scopedCreator;
  } else {
    std::lock_guard<std::mutex> lock(creatorMutex);
    creator = InstalledCreator();
  }
  boost::shared_ptr<ProgressMeter> meter;
  if (creator) meter = creator();
  if (!meter) meter.reset(new minihost::SilentMeter);
  currentMeter = meter;
  return meter;
}

}  // namespace ProgressReporting

namespace minihost {

void SetProgressMeterCreator(Creator creator) {
  std::lock_guard<std::mutex> lock(creatorMutex);
  InstalledCreator() = std::move(creator);
}

ScopedProgressMeterCreator::ScopedProgressMeterCreator(Creator creator)
    : creator_(std::move(creator)), previous_(scopedCreator) {
  scopedCreator = &creator_;
}

ScopedProgressMeterCreator::~ScopedProgressMeterCreator() { scopedCreator = previous_; }

boost::shared_ptr<ProgressReporting::ProgressMeter> CurrentProgressMeter() { return currentMeter.lock(); }

// ---- RecordingMeter ----

void RecordingMeter::SetTaskName(std::wstring name) {
  std::lock_guard<std::mutex> lock(mutex_);
  ProgressEvent event;
  event.kind = ProgressEvent::TaskName;
  event.task = std::move(name);
  events_.push_back(event);
}

void RecordingMeter::SetProgressInterval(double low, double high) {
  std::lock_guard<std::mutex> lock(mutex_);
  low_ = low;
  high_ = high;
  ProgressEvent event;
  event.kind = ProgressEvent::Interval;
  event.low = low;
  event.high = high;
  events_.push_back(event);
}

void RecordingMeter::ReportProgress(double percent) {
  std::lock_guard<std::mutex> lock(mutex_);
  ProgressEvent event;
  event.kind = ProgressEvent::Report;
  event.percent = percent;
  event.shown = MapIntoInterval(percent, low_, high_);
  events_.push_back(event);
}

std::vector<ProgressEvent> RecordingMeter::Events() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return events_;
}

std::vector<double> RecordingMeter::Reports() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<double> reports;
  for (const ProgressEvent& event : events_) {
    if (event.kind == ProgressEvent::Report) reports.push_back(event.percent);
  }
  return reports;
}

// ---- PartOfMeter ----

PartOfMeter::PartOfMeter(boost::shared_ptr<ProgressReporting::ProgressMeter> whole, double low, double high)
    : whole_(std::move(whole)), partLow_(low), partHigh_(high) {}

void PartOfMeter::SetTaskName(std::wstring name) { whole_->SetTaskName(std::move(name)); }

void PartOfMeter::SetProgressInterval(double low, double high) {
  low_ = low;
  high_ = high;
}

void PartOfMeter::ReportProgress(double percent) {
  whole_->ReportProgress(MapIntoInterval(MapIntoInterval(percent, low_, high_), partLow_, partHigh_));
}

// ---- ConsoleMeter ----

namespace {
const int kLastStep = 40;  // 100 % in steps of 2.5 %
}

ConsoleMeter::ConsoleMeter(FILE* out) : out_(out) {}

ConsoleMeter::~ConsoleMeter() = default;

void ConsoleMeter::SetTaskName(std::wstring name) { (void)name; }

void ConsoleMeter::SetProgressInterval(double low, double high) {
  low_ = low;
  high_ = high;
}

void ConsoleMeter::ReportProgress(double percent) {
  const double shown = MapIntoInterval(percent, low_, high_);
  if (out_ == nullptr || done_ || !std::isfinite(shown)) return;
  // The tolerance keeps a value such as 3 × 2.5 computed in floating point on its step.
  const double step = std::floor(std::min(shown, 100.0) / 2.5 + 1e-9);
  // Nothing is drawn before the first step beyond 0: a save refused right
  // after reporting 0 leaves no stray "0" on the console.
  if (step < 1) return;
  const int target = static_cast<int>(step);
  for (int s = drawn_ + 1; s <= target; ++s) {
    if (s == kLastStep) {
      std::fputs("100 - done.\n", out_);
      done_ = true;
    } else if (s % 4 == 0) {
      std::fprintf(out_, "%d", s / 4 * 10);
    } else {
      std::fputc('.', out_);
    }
  }
  if (target > drawn_) {
    drawn_ = target;
    std::fflush(out_);
  }
}

}  // namespace minihost
