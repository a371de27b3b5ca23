// Error scopes, error reports and the host's exception.

#include "host/TerrException.h"

#include <cstdio>
#include <new>
#include <utility>

#include "minihost/base/ErrorReports.h"
#include "minihost/base/Utf8.h"

// A report: the message a failing host call left behind.
struct terr_ErrorReport {
  std::wstring message;
};

TerrError::TerrError(const std::wstring& message, const std::string& file, const std::string& function,
                     long line)
    : std::runtime_error(minihost::ToUtf8(message)),
      message_(message),
      file_(file),
      function_(function),
      line_(line) {}

TerrException::TerrException(const char* file, const char* function)
    : file_(file != nullptr ? file : ""), function_(function != nullptr ? function : "") {}

TerrException::~TerrException() { terr_DeleteErrorReportEx(&report_); }

void TerrException::Throw(long line, const char* message) {
  Throw(line, minihost::FromUtf8(message != nullptr ? message : "").c_str());
}

void TerrException::Throw(long line, const wchar_t* message) {
  // A report still pending belongs to the failure being raised now; it must not
  // linger and resurface in a later Check.
  terr_DeleteErrorReportEx(&report_);
  throw TerrError(message != nullptr ? message : L"", file_, function_, line);
}

void TerrException::Check(long line) {
  if (report_ == nullptr) return;
  std::wstring message = std::move(report_->message);
  terr_DeleteErrorReportEx(&report_);
  throw TerrError(message, file_, function_, line);
}

TerrErrorReportHandle TerrException::ErrorReportHandle() { return &report_; }

TerrErrorReportP TerrException::CurrentErrorReport() const { return report_; }

bool TerrException::IsClear() const { return report_ == nullptr; }

void TerrException::DiscardErrorReport() { terr_DeleteErrorReportEx(&report_); }

extern "C" {

void terr_PrintErrorReport(TerrErrorReportP report, int verbose, int flags) {
  (void)verbose;
  (void)flags;
  if (report == nullptr) return;
  std::fprintf(stderr, "ERROR: %s\n", minihost::ToUtf8(report->message).c_str());
  std::fflush(stderr);
}

void terr_DeleteErrorReportEx(TerrErrorReportP* report) {
  if (report == nullptr) return;
  delete *report;
  *report = nullptr;
}

}  // extern "C"

namespace minihost {

void RecordError(TerrErrorReportHandle handle, const std::wstring& message) {
  if (handle == nullptr) {
    // Nobody can check this failure: show it rather than lose it.
    std::fprintf(stderr, "ERROR: %s\n", ToUtf8(message).c_str());
    return;
  }
  // The first failure is the cause; later ones while it is pending are its consequences.
  if (*handle != nullptr) return;
  *handle = new terr_ErrorReport{message};
}

std::wstring ErrorReportMessage(TerrErrorReportP report) {
  return report != nullptr ? report->message : std::wstring();
}

}  // namespace minihost
