#pragma once
// Where the file layer asks whether a test wants a call to fail. Only the
// build for tests (MINIHOST_TEST_SEAMS) asks; testing/FileFaults.cpp answers.

namespace minihost::seam {

// Counts a tfio_fwrite; true when it is to write short, with the errno to set.
bool WriteFails(int& errnoValue);
// True (once) when a tfio_fclose is to fail after closing, with its errno.
bool CloseFails(int& errnoValue);
// Counts a rename of a commit; true when it is to fail, with its errno.
bool RenameFails(int& errnoValue);

}  // namespace minihost::seam
