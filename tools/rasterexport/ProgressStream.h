#pragma once
// The stream progress is drawn on: standard output, unbuffered, remembering
// whether its last line is still open, and the end of an interrupted run,
// which closes that line and says what became of the saves.

#include <cstdio>

// The progress stream (opened on first use).
FILE* ProgressStream();

// True when standard output is a terminal, where a line may be redrawn in place.
bool ProgressRedraws();

// The saves of the run, for the interruption's summary: total at the start,
// then each save as it starts and ends.
void ExpectSaves(size_t total);
void SaveStarted();
void SaveEnded(bool saved);

// Async-signal-safe: a newline on standard output when the progress line is
// open, then "interrupted: N saved, M discarded, K not started" on standard
// error (", F failed" after the saved ones when some failed).
void SayInterrupted();
