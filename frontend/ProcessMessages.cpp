/*
 * Forwards progress meters, save labels and message routing to minihost. The two scoped classes
 * keep their minihost guard in a Scope behind a pointer, so the guard lasts exactly as long as the
 * object and Process.h needs no minihost header.
 */
#include "Process.h"
#include "minihost/base/Logging.h"
#include "minihost/base/ProgressMeters.h"
#include "minihost/base/Utf8.h"
#include "minihost/rasters/GdalMessages.h"

struct ScopedProgressMeters::Scope {
  explicit Scope(MeterFactory factory) : meters(std::move(factory)) {}
  minihost::ScopedProgressMeterCreator meters;
};

struct SaveLabel::Scope {
  explicit Scope(const std::string& label) : messages(label) {}
  minihost::GdalMessageLabelScope messages;
};

void SetProgressMeters(MeterFactory factory) { minihost::SetProgressMeterCreator(std::move(factory)); }

ScopedProgressMeters::ScopedProgressMeters(MeterFactory factory) : scope_(new Scope(std::move(factory))) {}

// Defined here, where Scope is complete: unique_ptr cannot delete an incomplete type.
ScopedProgressMeters::~ScopedProgressMeters() = default;

MeterFactory ConsoleMeters(FILE* out) {
  // Each call makes a new meter on the same bare FILE pointer, so out must stay open while the
  // factory is in use.
  return
      [out] { return boost::shared_ptr<ProgressReporting::ProgressMeter>(new minihost::ConsoleMeter(out)); };
}

MeterFactory SilentMeters() {
  return [] { return boost::shared_ptr<ProgressReporting::ProgressMeter>(new minihost::SilentMeter); };
}

SaveLabel::SaveLabel(const std::string& label) : scope_(new Scope(label)) {}

SaveLabel::~SaveLabel() = default;

const std::string& CurrentSaveLabel() { return minihost::GdalMessageLabel(); }

void RouteGdalMessages(CPLErrorHandler handler) { minihost::SetGdalMessageHandler(handler); }

void RouteHostWarnings(std::function<void(const std::string& message)> sink) {
  minihost::SetLogSink(
      [sink](const std::wstring&, const std::wstring& message) { sink(minihost::ToUtf8(message)); });
}
