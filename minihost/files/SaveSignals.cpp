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
  pid_t owner;  // a forked child inherits the slots, not the files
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

// Async-signal-safe: atomic exchanges, getpid and unlinkat only. The slots
// taken here are left allocated; the process is about to end.
void RemoveEveryPendingFile() {
  const pid_t self = ::getpid();
  for (std::atomic<Temporary*>& slot : slots) {
    Temporary* file = slot.exchange(nullptr);
    if (file != nullptr && file->owner == self) ::unlinkat(file->directory, file->name.c_str(), 0);
  }
}

// Until the threads inside a SignalsDeferred step (creating and registering
// a file) are out of it; bounded, so that a stuck one cannot keep the
// process alive.
void AwaitDeferringSteps() {
  const struct timespec pause = {0, 1000000};
  for (int i = 0; i < 2000 && deferring.load() > 0; ++i) ::nanosleep(&pause, nullptr);
}

// Cleans up once, then ends the process by the signal's default action. A
// signal handled on another thread meanwhile returns at once: this one ends
// the process when the clean-up is done. A step that began before the clean-up
// finishes first (SignalsDeferred sees `ending` and none begins after it).
void EndWith(int signal) {
  if (ending.exchange(true)) return;
  AwaitDeferringSteps();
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

// A forked child starts with no pending file and no step under way.
void ForgetInChild() {
  for (std::atomic<Temporary*>& slot : slots) delete slot.exchange(nullptr);
  deferring.store(0);
  deferredSignal.store(0);
  ending.store(false);
}

}  // namespace

int Register(int directory, const std::string& name) {
  static const int forgetsAtFork = pthread_atfork(nullptr, nullptr, &ForgetInChild);
  (void)forgetsAtFork;
  Temporary* file = new Temporary{directory, name, ::getpid()};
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
  const sigset_t set = HandledSignals();
  pthread_sigmask(SIG_BLOCK, &set, &oldMask_);
  deferring.fetch_add(1);
  // The process is ending by a signal whose clean-up has begun: nothing more
  // is created or renamed; the handler's thread ends the process.
  if (ending.load()) {
    deferring.fetch_sub(1);
    for (;;) ::pause();
  }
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

// Installs the handlers for the signals whose action is the default: an
// ignored signal (nohup, a script's trap '' INT) or a program's own handler stays.
void InstallHandlers() {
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
    if (isDefault(signal)) sigaction(signal, &action, nullptr);
  }
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  action.sa_handler = &savesignals::OnFileSizeSignal;
  if (isDefault(SIGXFSZ)) sigaction(SIGXFSZ, &action, nullptr);
}

}  // namespace

void HandleSaveSignals(void (*beforeEnd)()) {
  savesignals::beforeEnd.store(beforeEnd);
  InstallHandlers();
}

}  // namespace minihost
