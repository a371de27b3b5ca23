// Signals during a save: the terminating ones remove every pending file of
// the process and then take their default action; SIGXFSZ fails the writes.

#include "minihost/files/SaveSignals.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>

#include "minihost/base/WorkerThreads.h"
#include "minihost/files/SaveTransaction.h"

namespace minihost {
namespace savesignals {

namespace {

struct Temporary {
  int directory;
  std::string name;
};

constexpr int kSlots = 512;
std::atomic<Temporary*> slots[kSlots];

// SIGXFSZ goes to the thread whose write passed the limit: the flag is that
// thread's (initial-exec TLS, which a handler may touch).
__attribute__((tls_model("initial-exec"))) thread_local volatile sig_atomic_t fileSizeExceeded = 0;
std::atomic<int> deferring{0};
std::atomic<int> deferredSignal{0};
std::atomic<bool> ending{false};
std::atomic<void (*)()> beforeEnd{nullptr};

sigset_t HandledSignals() {
  sigset_t set = TerminatingSignals();
  sigaddset(&set, SIGXFSZ);
  return set;
}

// Async-signal-safe: atomic exchanges and unlinkat only. The slots taken
// here are left allocated; the process is about to end.
void RemoveEveryPendingFile() {
  for (std::atomic<Temporary*>& slot : slots) {
    if (Temporary* file = slot.exchange(nullptr)) ::unlinkat(file->directory, file->name.c_str(), 0);
  }
}

// Cleans up once, then ends the process by the signal's default action. A
// signal handled on another thread meanwhile returns at once: this one ends
// the process when the clean-up is done.
void EndWith(int signal) {
  if (ending.exchange(true)) return;
  RemoveEveryPendingFile();
  if (void (*note)() = beforeEnd.load()) note();
  ::signal(signal, SIG_DFL);
  ::raise(signal);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void OnTerminatingSignal(int signal) {
  // A step that must not be split (a commit renaming its files) finishes first.
  if (deferring.load() > 0) {
    deferredSignal.store(signal);
    return;
  }
  EndWith(signal);
}

void OnFileSizeSignal(int) { fileSizeExceeded = 1; }

}  // namespace

int Register(int directory, const std::string& name) {
  Temporary* file = new Temporary{directory, name};
  for (int i = 0; i < kSlots; ++i) {
    Temporary* expected = nullptr;
    if (slots[i].compare_exchange_strong(expected, file)) return i;
  }
  delete file;
  return -1;
}

void Unregister(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  delete slots[slot].exchange(nullptr);
}

SignalsDeferred::SignalsDeferred() {
  deferring.fetch_add(1);
  const sigset_t set = HandledSignals();
  pthread_sigmask(SIG_BLOCK, &set, &oldMask_);
}

SignalsDeferred::~SignalsDeferred() {
  const bool last = deferring.fetch_sub(1) == 1;
  if (last) {
    const int signal = deferredSignal.exchange(0);
    if (signal != 0) EndWith(signal);
  }
  pthread_sigmask(SIG_SETMASK, &oldMask_, nullptr);
}

bool FileSizeExceeded() { return fileSizeExceeded != 0; }

void ClearFileSizeExceeded() { fileSizeExceeded = 0; }

}  // namespace savesignals

namespace {

// Installs the handlers; with onlyDefaults, only for the signals whose action is the default.
void InstallHandlers(bool onlyDefaults) {
  const auto isDefault = [](int signal) {
    struct sigaction current;
    return sigaction(signal, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
           current.sa_handler == SIG_DFL;
  };
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  // The handler stays installed and holds every handled signal back on its
  // thread until the clean-up is done; the default action follows it.
  action.sa_mask = TerminatingSignals();
  action.sa_flags = 0;
  action.sa_handler = &savesignals::OnTerminatingSignal;
  for (int signal : kTerminatingSignals) {
    if (!onlyDefaults || isDefault(signal)) sigaction(signal, &action, nullptr);
  }
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  action.sa_handler = &savesignals::OnFileSizeSignal;
  if (!onlyDefaults || isDefault(SIGXFSZ)) sigaction(SIGXFSZ, &action, nullptr);
}

}  // namespace

void HandleSaveSignals(void (*beforeEnd)()) {
  savesignals::beforeEnd.store(beforeEnd);
  InstallHandlers(false);
}

void HandleSaveSignalsLeftToDefault() { InstallHandlers(true); }

}  // namespace minihost
