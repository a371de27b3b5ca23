/*
 * Creates the shared log channel on first use and sends warnings through it, with write failures
 * put into one common wording.
 */
#include "writers/ModuleLog.h"

#include <boost/thread/once.hpp>

namespace {

boost::once_flag channelOnce = BOOST_ONCE_INIT;
boost::shared_ptr<TamsorLog::Log> channel;

void CreateChannel() { channel.reset(new TamsorLog::Log(L"raster.CreatableGridCoverageFormat.JFIF")); }

}  // namespace

boost::shared_ptr<TamsorLog::Log> ModuleLogChannel() {
  // Concurrent first callers wait here until the channel exists, so the copy returned below is
  // never taken half made.
  boost::call_once(channelOnce, &CreateChannel);
  return channel;
}

void LogModuleWarning(const std::wstring& message) {
  boost::shared_ptr<TamsorLog::Log> log = ModuleLogChannel();
  if (log->IsEnabled(TamsorLog::LevelWarning)) log->LogWarning(message);
}

// A null path is logged as an empty name, since building a wstring from null is undefined.
void LogWriteFailure(const wchar_t* format, const wchar_t* path, const std::string& reason) {
  LogModuleWarning(L"Could not write the " + std::wstring(format) + L" file " +
                   std::wstring(path != nullptr ? path : L"") + L": " +
                   std::wstring(reason.begin(), reason.end()));
}
