/*
 * Keeps one handler for the program and one label per thread, and lets a collector stand in front
 * of that handler on its own thread. GDAL calls the handler pushed last, so Collect stores the
 * first failure and passes milder messages on to programHandler. Collectors and label scopes
 * restore the previous state when destroyed, so they must end on the thread that made them, in
 * reverse order.
 */
#include "minihost/rasters/GdalMessages.h"

#include <atomic>

#include "minihost/base/Utf8.h"

namespace minihost {

namespace {

std::atomic<CPLErrorHandler> programHandler{nullptr};
thread_local std::string threadLabel;

}  // namespace

const std::string& GdalMessageLabel() { return threadLabel; }

GdalMessageLabelScope::GdalMessageLabelScope(const std::string& label) : previous_(threadLabel) {
  threadLabel = label;
}

GdalMessageLabelScope::~GdalMessageLabelScope() { threadLabel = previous_; }

void SetGdalMessageHandler(CPLErrorHandler handler) {
  programHandler = handler;
  CPLSetErrorHandler(handler != nullptr ? handler : CPLDefaultErrorHandler);
}

GdalFailureCollector::GdalFailureCollector() { CPLPushErrorHandlerEx(&Collect, this); }

GdalFailureCollector::~GdalFailureCollector() { CPLPopErrorHandler(); }

std::wstring GdalFailureCollector::Message(const std::wstring& fallback) const {
  if (!message_.empty()) return FromUtf8(message_);
  const char* last = CPLGetLastErrorMsg();
  return last != nullptr && *last != '\0' ? FromUtf8(last) : fallback;
}

void CPL_STDCALL GdalFailureCollector::Collect(CPLErr level, CPLErrorNum number, const char* message) {
  auto* self = static_cast<GdalFailureCollector*>(CPLGetErrorHandlerUserData());
  if (level < CE_Failure) {
    // Read anew for each message, so a handler set while a collector lives is used from then on.
    const CPLErrorHandler handler = programHandler;
    (handler != nullptr ? handler : CPLDefaultErrorHandler)(level, number, message);
  } else if (self->message_.empty() && message != nullptr) {
    self->message_ = message;
  }
}

}  // namespace minihost
