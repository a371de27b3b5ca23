#pragma once
// The meters that ProgressMeterFactory::Create hands out. Implemented in
// ProgressReporting.cpp.

#include <boost/shared_ptr.hpp>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "host/ProgressReporting.h"

namespace minihost {

// One recorded meter call.
struct ProgressEvent {
  enum Kind { TaskName, Interval, Report } kind;
  std::wstring task;
  double low = 0, high = 0;  // Interval
  double percent = 0;        // Report: the value reported
  double shown = 0;          // Report: the value mapped into the interval
};

class RecordingMeter : public ProgressReporting::ProgressMeter {
 public:
  void SetTaskName(std::wstring name) override;
  void SetProgressInterval(double low, double high) override;
  void ReportProgress(double percent) override;
  std::vector<ProgressEvent> Events() const;
  std::vector<double> Reports() const;  // the values passed to ReportProgress

 private:
  mutable std::mutex mutex_;
  std::vector<ProgressEvent> events_;
  double low_ = 0, high_ = 100;
};

// Draws 0...10...20...30...40...50...60...70...80...90...100 - done. on a stream,
// starting once the progress passes the first 2.5 % step.
class ConsoleMeter : public ProgressReporting::ProgressMeter {
 public:
  explicit ConsoleMeter(FILE* out);
  ~ConsoleMeter() override;
  void SetTaskName(std::wstring name) override;
  void SetProgressInterval(double low, double high) override;
  void ReportProgress(double percent) override;

 private:
  FILE* out_;
  double low_ = 0, high_ = 100;
  int drawn_ = -1;  // last 2.5 % step drawn
  bool done_ = false;
};

// A part of another meter: what is reported within its own intervals is
// shown within [low, high] of the whole (whose interval stays 0 to 100), so
// that one meter can show several steps of one save.
class PartOfMeter : public ProgressReporting::ProgressMeter {
 public:
  PartOfMeter(boost::shared_ptr<ProgressReporting::ProgressMeter> whole, double low, double high);
  void SetTaskName(std::wstring name) override;
  void SetProgressInterval(double low, double high) override;
  void ReportProgress(double percent) override;

 private:
  boost::shared_ptr<ProgressReporting::ProgressMeter> whole_;
  double partLow_, partHigh_;
  double low_ = 0, high_ = 100;
};

// A meter that shows nothing.
class SilentMeter : public ProgressReporting::ProgressMeter {
 public:
  void SetTaskName(std::wstring) override {}
  void SetProgressInterval(double, double) override {}
  void ReportProgress(double) override {}
};

// What ProgressMeterFactory::Create returns from now on (default: a SilentMeter each time).
void SetProgressMeterCreator(std::function<boost::shared_ptr<ProgressReporting::ProgressMeter>()> creator);
// For its lifetime, ProgressMeterFactory::Create on this thread returns what
// creator makes, whatever SetProgressMeterCreator installed.
class ScopedProgressMeterCreator {
 public:
  explicit ScopedProgressMeterCreator(
      std::function<boost::shared_ptr<ProgressReporting::ProgressMeter>()> creator);
  ScopedProgressMeterCreator(const ScopedProgressMeterCreator&) = delete;
  ScopedProgressMeterCreator& operator=(const ScopedProgressMeterCreator&) = delete;
  ~ScopedProgressMeterCreator();

 private:
  std::function<boost::shared_ptr<ProgressReporting::ProgressMeter>()> creator_;
  const std::function<boost::shared_ptr<ProgressReporting::ProgressMeter>()>* previous_;
};
// The meter ProgressMeterFactory::Create last made on this thread, while its
// owner (the running save) holds it; null otherwise.
boost::shared_ptr<ProgressReporting::ProgressMeter> CurrentProgressMeter();

}  // namespace minihost
