#pragma once
// The threads the statistics decodes run on, and how many a decode may use.

#include <functional>
#include <thread>

namespace minihost {

// Starts work on a new thread that blocks the save signals (SIGINT, SIGTERM,
// SIGHUP, SIGPIPE), which the threads running saves handle. False when no
// thread can be started.
bool StartDecodeThread(std::function<void()> work, std::thread& thread);

// Counts a decode as running for its lifetime.
class RunningDecode {
 public:
  RunningDecode();
  RunningDecode(const RunningDecode&) = delete;
  RunningDecode& operator=(const RunningDecode&) = delete;
  ~RunningDecode();
};

// The threads a decode starting now may use, itself included: its share of
// the processors this process may run on, less the one its save's writer
// takes; at least 1, at most 8.
int DecodeThreadsAvailable();

// How many saves the caller runs at a time (a batch's -j); 0: unknown.
void ExpectConcurrentSaves(unsigned saves);

}  // namespace minihost
