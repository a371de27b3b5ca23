#pragma once
// Where the log hands each warning it writes to the tests' captures. Only the
// build for tests (MINIHOST_TEST_SEAMS) hands them over; testing/LogCapture.cpp keeps them.

#include <string>

namespace minihost::seam {

void WarningLogged(const std::wstring& channel, const std::wstring& message);

}  // namespace minihost::seam
