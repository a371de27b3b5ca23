#pragma once
// Preference faults for tests. Implemented in base/Preferences.cpp.

#include <string>

namespace minihost {

// The next preference query records this error instead of answering.
void FailNextPreferenceQuery(const std::wstring& message);

}  // namespace minihost
