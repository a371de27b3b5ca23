#pragma once
// The host's log channels as their users set them. Implemented in TamsorLog.cpp.

#include <string>

namespace minihost {

// Messages of at least this level are enabled (default: the warning level 3).
void SetLogThreshold(int level);
// How many log channels of this name were created in this process.
int LogChannelsCreated(const std::wstring& name);

}  // namespace minihost
