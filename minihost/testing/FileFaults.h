#pragma once
// File-layer faults for tests, asked for by the file layer through
// files/FileFaultSeam.h. Implemented in FileFaults.cpp.

namespace minihost {

// Faults of tfio_fwrite: the write number failAtWrite (0-based, counted over
// all files opened from now on) writes short; errnoValue (e.g. ENOSPC) is set.
void InjectWriteFault(int failAtWrite, int errnoValue);
void ClearFileFaults();
int WritesSoFar();
// The next tfio_fclose fails with errnoValue after closing the file, as when
// the data still buffered cannot be flushed to a full disk.
void InjectCloseFault(int errnoValue);

// Faults of a commit: its rename number
// failAtRename (0-based, counted over every commit from now on, one per file
// put in place or stale file moved aside) fails with errnoValue.
void InjectRenameFault(int failAtRename, int errnoValue);
int RenamesSoFar();

// How a commit puts a file over an older one where it cannot exchange them
// (implemented in files/SetCommit.cpp). Tests turn the exchange, and the
// hard link, off to run the ways that file systems without them take.
void UseCommitMethods(bool exchange, bool link);
// Called with each step's name ("link aside", "move aside", "rename in")
// just before a commit takes it; null: none.
void SetCommitStepHook(void (*hook)(const char* step));

// How long a save waits for a lock that another process holds on its
// directory (implemented in files/OutputDirectory.cpp; 30 s unless set).
void SetDirectoryLockWait(int milliseconds);

}  // namespace minihost
