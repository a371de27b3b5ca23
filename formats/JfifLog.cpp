#include "formats/JfifLog.h"

#include <boost/thread/once.hpp>

namespace {

boost::once_flag channelOnce = BOOST_ONCE_INIT;
boost::shared_ptr<TamsorLog::Log> channel;

void CreateChannel() { channel.reset(new TamsorLog::Log(L"raster.CreatableGridCoverageFormat.JFIF")); }

}  // namespace

boost::shared_ptr<TamsorLog::Log> JfifLogChannel() {
  boost::call_once(channelOnce, &CreateChannel);
  return channel;
}

void LogValidationWarning(const std::wstring& message) {
  boost::shared_ptr<TamsorLog::Log> log = JfifLogChannel();
  if (log->IsEnabled(TamsorLog::LevelWarning)) log->LogWarning(message);
}
