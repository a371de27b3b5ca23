#pragma once
// Host error scopes and error reports.
//
// A host C call takes the scope's error-report handle as its last argument and
// leaves a report behind it when it fails; the caller then calls Check.
// Throw and Check raise the host's exception, TerrError.

#include <stdexcept>
#include <string>

struct terr_ErrorReport;  // opaque, owned by the host

typedef terr_ErrorReport* TerrErrorReportP;
typedef TerrErrorReportP* TerrErrorReportHandle;

// The host's exception: the message and where it was raised.
class TerrError : public std::runtime_error {
 public:
  TerrError(const std::wstring& message, const std::string& file, const std::string& function, long line);

  const std::wstring& Message() const { return message_; }
  const std::string& File() const { return file_; }
  const std::string& Function() const { return function_; }
  long Line() const { return line_; }

 private:
  std::wstring message_;
  std::string file_;
  std::string function_;
  long line_;
};

class TerrException {
 public:
  TerrException(const char* file, const char* function);
  TerrException(const TerrException&) = delete;
  TerrException& operator=(const TerrException&) = delete;
  virtual ~TerrException();

  [[noreturn]] void Throw(long line, const char* message);
  [[noreturn]] void Throw(long line, const wchar_t* message);
  // Raises the failure an earlier C call recorded in this scope's report.
  void Check(long line);

  // The handle host C calls take as their last argument.
  virtual TerrErrorReportHandle ErrorReportHandle();
  // The current report, null when none.
  virtual TerrErrorReportP CurrentErrorReport() const;
  // True when no report is pending.
  virtual bool IsClear() const;
  // Discards the current report.
  virtual void DiscardErrorReport();

 private:
  std::string file_;
  std::string function_;
  TerrErrorReportP report_ = nullptr;
};

extern "C" {
// Shows a report on standard error.
void terr_PrintErrorReport(TerrErrorReportP report, int verbose, int flags);
// Deletes a report and sets *report to null.
void terr_DeleteErrorReportEx(TerrErrorReportP* report);
}
