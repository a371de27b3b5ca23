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

// False when a commit is to take the way of a file system without
// RENAME_EXCHANGE (or also without hard links).
bool ExchangeAllowed();
bool LinkAllowed();
// Called with each step's name ("link aside", "move aside", "rename in")
// just before a commit takes it.
void CommitStep(const char* step);

// How long a save waits for another process's lock on its directory.
int DirectoryLockWaitMilliseconds(int usual);

}  // namespace minihost::seam
