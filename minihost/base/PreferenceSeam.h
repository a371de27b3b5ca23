#pragma once
// Where a preference query asks whether a test wants it to fail. Only the
// build for tests (MINIHOST_TEST_SEAMS) asks; testing/PreferenceFaults.cpp answers.

#include <string>

namespace minihost::seam {

// True (once) when this query is to fail with message.
bool PreferenceQueryFails(std::wstring& message);

}  // namespace minihost::seam
