#pragma once
// The module's log channel, "raster.CreatableGridCoverageFormat.JFIF".

#include <boost/shared_ptr.hpp>
#include <string>

#include "host/TamsorLog.h"

// The channel, created on first use, exactly once even under concurrent first use.
boost::shared_ptr<TamsorLog::Log> JfifLogChannel();

// Logs message as a warning when the channel's warning level is enabled.
void LogValidationWarning(const std::wstring& message);
