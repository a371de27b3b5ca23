#pragma once
// Threads the host starts for its own work. They block the signals that end
// a save, so that those are handled on a thread of the caller's and a second
// one cannot interrupt the clean-up from a worker.

#include <signal.h>

#include <thread>
#include <utility>

namespace minihost {

constexpr int kTerminatingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

sigset_t TerminatingSignals();

// Blocks the terminating signals on this thread for its lifetime; a thread
// started meanwhile keeps them blocked.
class TerminatingSignalsBlocked {
 public:
  TerminatingSignalsBlocked();
  TerminatingSignalsBlocked(const TerminatingSignalsBlocked&) = delete;
  TerminatingSignalsBlocked& operator=(const TerminatingSignalsBlocked&) = delete;
  ~TerminatingSignalsBlocked();

 private:
  sigset_t oldMask_;
};

// A std::thread running work with the terminating signals blocked.
template <class Work>
std::thread StartWorkerThread(Work&& work) {
  const TerminatingSignalsBlocked blocked;
  return std::thread(std::forward<Work>(work));
}

}  // namespace minihost
