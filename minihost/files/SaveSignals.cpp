// Signals during a save: the terminating ones remove every pending file of
// the process and then take their default action; SIGXFSZ fails the writes.

#include "minihost/files/SaveSignals.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "minihost/files/SaveTransaction.h"

namespace minihost {
namespace savesignals {

namespace {

constexpr int kSlots = 512;
std::atomic<char*> slots[kSlots];

// SIGXFSZ goes to the thread whose write passed the limit: the flag is that
// thread's (initial-exec TLS, which a handler may touch).
__attribute__((tls_model("initial-exec"))) thread_local volatile sig_atomic_t fileSizeExceeded = 0;
std::atomic<int> commits{0};
std::atomic<int> deferredSignal{0};

const int kTerminating[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

sigset_t HandledSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kTerminating) sigaddset(&set, signal);
  sigaddset(&set, SIGXFSZ);
  return set;
}

// Async-signal-safe: atomic exchanges and unlink only. The strings of the
// slots taken here are left allocated; the process is about to end.
void RemoveEveryPendingFile() {
  for (std::atomic<char*>& slot : slots) {
    if (char* path = slot.exchange(nullptr)) ::unlink(path);
  }
}

void EndWith(int signal) {
  RemoveEveryPendingFile();
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

void OnTerminatingSignal(int signal) {
  // A commit in progress finishes first: its files are already being renamed.
  if (commits.load() > 0) {
    deferredSignal.store(signal);
    return;
  }
  EndWith(signal);
}

void OnFileSizeSignal(int) { fileSizeExceeded = 1; }

}  // namespace

int Register(const std::string& temporaryPath) {
  char* copy = ::strdup(temporaryPath.c_str());
  if (copy == nullptr) return -1;
  for (int i = 0; i < kSlots; ++i) {
    char* expected = nullptr;
    if (slots[i].compare_exchange_strong(expected, copy)) return i;
  }
  std::free(copy);
  return -1;
}

void Unregister(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  std::free(slots[slot].exchange(nullptr));
}

CommitGuard::CommitGuard() {
  commits.fetch_add(1);
  const sigset_t set = HandledSignals();
  pthread_sigmask(SIG_BLOCK, &set, &oldMask_);
}

CommitGuard::~CommitGuard() {
  const bool last = commits.fetch_sub(1) == 1;
  if (last) {
    const int signal = deferredSignal.exchange(0);
    if (signal != 0) EndWith(signal);
  }
  pthread_sigmask(SIG_SETMASK, &oldMask_, nullptr);
}

bool FileSizeExceeded() { return fileSizeExceeded != 0; }

void ClearFileSizeExceeded() { fileSizeExceeded = 0; }

}  // namespace savesignals

void HandleSaveSignals() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  sigemptyset(&action.sa_mask);
  // The default action follows the clean-up at once, inside the handler.
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  action.sa_handler = &savesignals::OnTerminatingSignal;
  for (int signal : savesignals::kTerminating) sigaction(signal, &action, nullptr);
  action.sa_flags = SA_RESTART;
  action.sa_handler = &savesignals::OnFileSizeSignal;
  sigaction(SIGXFSZ, &action, nullptr);
}

}  // namespace minihost
