#pragma once
// The module's one log channel, "raster.CreatableGridCoverageFormat.JFIF",
// shared by the format plug-ins and the image writers.

#include <boost/shared_ptr.hpp>
#include <string>

#include "host/TamsorLog.h"

// The channel, created on first use, exactly once even under concurrent first use.
boost::shared_ptr<TamsorLog::Log> ModuleLogChannel();

// Logs message as a warning when the channel's warning level is enabled.
void LogModuleWarning(const std::wstring& message);

// Logs, as a warning, why the image file at path, of the format named (JPEG,
// PNG), could not be written.
void LogWriteFailure(const wchar_t* format, const wchar_t* path, const std::string& reason);
