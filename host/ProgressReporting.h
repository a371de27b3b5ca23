#pragma once
// Host progress meters.

#include <boost/shared_ptr.hpp>
#include <string>

namespace ProgressReporting {

class ProgressMeter {
 public:
  virtual ~ProgressMeter();
  virtual void SetTaskName(std::wstring name) = 0;
  // The part of the displayed 0..100 range into which later reports are mapped.
  virtual void SetProgressInterval(double low, double high) = 0;
  virtual void ReportProgress(double percent) = 0;
};

class ProgressMeterFactory {
 public:
  static long get_ExecutionID();
  // Never empty.
  static boost::shared_ptr<ProgressMeter> Create(const long& executionId);
};

}  // namespace ProgressReporting
