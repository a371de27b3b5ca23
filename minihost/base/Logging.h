#pragma once
// The host's log channels as their users set them. Implemented in TamsorLog.cpp.

#include <functional>
#include <string>

namespace minihost {

// Messages of at least this level are enabled (default: the warning level 3).
void SetLogThreshold(int level);
// Where enabled warnings go (a front end's own lines); null, the default:
// "WARNING: <channel>: <message>" on standard error.
typedef std::function<void(const std::wstring& channel, const std::wstring& message)> LogSink;
void SetLogSink(LogSink sink);
// How many log channels of this name were created in this process.
int LogChannelsCreated(const std::wstring& name);

}  // namespace minihost
