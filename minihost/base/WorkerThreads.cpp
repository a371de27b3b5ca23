#include "minihost/base/WorkerThreads.h"

#include <pthread.h>

namespace minihost {

sigset_t TerminatingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kTerminatingSignals) sigaddset(&set, signal);
  return set;
}

TerminatingSignalsBlocked::TerminatingSignalsBlocked() {
  const sigset_t set = TerminatingSignals();
  pthread_sigmask(SIG_BLOCK, &set, &oldMask_);
}

TerminatingSignalsBlocked::~TerminatingSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &oldMask_, nullptr); }

}  // namespace minihost
