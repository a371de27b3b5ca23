#pragma once
// Preference faults for tests, asked for by the preference queries through
// base/PreferenceSeam.h. Implemented in PreferenceFaults.cpp.

#include <string>

namespace minihost {

// The next preference query records this error instead of answering.
void FailNextPreferenceQuery(const std::wstring& message);

}  // namespace minihost
