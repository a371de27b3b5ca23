#pragma once
// Error reports behind the handles that the host's C calls take. Implemented in
// TerrException.cpp.

#include <string>

#include "host/TerrException.h"

namespace minihost {

// Leaves a report with message behind handle (what a failing host C call does).
void RecordError(TerrErrorReportHandle handle, const std::wstring& message);
// The message of a report.
std::wstring ErrorReportMessage(TerrErrorReportP report);

}  // namespace minihost
