#pragma once
// GDAL's messages inside the host. A host call that turns GDAL's failures
// into its own exception collects them on its thread (GdalFailureCollector);
// GDAL's warnings and debug messages still reach the program, through the
// handler it set here.

#include <cpl_error.h>

#include <string>

namespace minihost {

// The label of the work this thread does (a batch names the input), for the
// program's handler to tell GDAL's messages apart. Work that a host call does
// for a thread on a thread of its own (GdalDataSource's read-ahead) carries
// the label of the thread it works for.
const std::string& GdalMessageLabel();

// While one lives, this thread's label is label.
class GdalMessageLabelScope {
 public:
  explicit GdalMessageLabelScope(const std::string& label);
  GdalMessageLabelScope(const GdalMessageLabelScope&) = delete;
  GdalMessageLabelScope& operator=(const GdalMessageLabelScope&) = delete;
  ~GdalMessageLabelScope();

 private:
  std::string previous_;
};

// Makes handler GDAL's handler for every thread (CPLSetErrorHandler) and the
// one collectors pass warnings and debug messages on to. Null: GDAL's default.
void SetGdalMessageHandler(CPLErrorHandler handler);

// While one lives, the first failure GDAL reports on this thread is kept, not
// shown (GDAL may reset its last error before a failed call returns);
// warnings and debug messages go to the program's handler.
class GdalFailureCollector {
 public:
  GdalFailureCollector();
  GdalFailureCollector(const GdalFailureCollector&) = delete;
  GdalFailureCollector& operator=(const GdalFailureCollector&) = delete;
  ~GdalFailureCollector();

  bool Caught() const { return !message_.empty(); }
  // The first failure's message; GDAL's last message, or fallback, when none was caught.
  std::wstring Message(const std::wstring& fallback) const;

 private:
  static void CPL_STDCALL Collect(CPLErr level, CPLErrorNum number, const char* message);
  std::string message_;
};

}  // namespace minihost
