// The file layer's faults on demand: counted writes and renames, and the one
// of each (and the next close) that is to fail.

#include "minihost/testing/FileFaults.h"

#include <atomic>
#include <mutex>

#include "minihost/files/FileFaultSeam.h"

namespace minihost {

namespace {

// One counted call: how many were made, and the one that fails.
struct CountedFault {
  int calls = 0;
  int faultAt = -1;  // absolute number of the failing call, -1: none
  int faultErrno = 0;

  void Inject(int failAt, int errnoValue) {
    faultAt = failAt >= 0 ? calls + failAt : -1;
    faultErrno = errnoValue;
  }
  bool Count(int& errnoValue) {
    const bool fails = calls++ == faultAt;
    if (fails) {
      errnoValue = faultErrno;
      faultAt = -1;
    }
    return fails;
  }
};

struct FaultState {
  std::mutex mutex;
  CountedFault writes;      // tfio_fwrite calls in this process
  CountedFault renames;     // forward renames of commits in this process
  int closeFaultErrno = 0;  // non-zero: the next tfio_fclose fails with it
};

FaultState& Faults() {
  static FaultState* state = new FaultState;
  return *state;
}

std::atomic<bool> exchangeAllowed{true}, linkAllowed{true};
std::atomic<void (*)(const char*)> stepHook{nullptr};
std::atomic<int> lockWait{-1};  // -1: the usual wait

}  // namespace

void UseCommitMethods(bool exchange, bool link) {
  exchangeAllowed.store(exchange);
  linkAllowed.store(link);
}

void SetCommitStepHook(void (*hook)(const char* step)) { stepHook.store(hook); }

void SetDirectoryLockWait(int milliseconds) { lockWait.store(milliseconds); }

void InjectWriteFault(int failAtWrite, int errnoValue) {
  FaultState& state = Faults();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.writes.Inject(failAtWrite, errnoValue);
}

void ClearFileFaults() {
  FaultState& state = Faults();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.writes.Inject(-1, 0);
  state.renames.Inject(-1, 0);
  state.closeFaultErrno = 0;
}

int WritesSoFar() {
  FaultState& state = Faults();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.writes.calls;
}

void InjectCloseFault(int errnoValue) {
  FaultState& state = Faults();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.closeFaultErrno = errnoValue;
}

void InjectRenameFault(int failAtRename, int errnoValue) {
  FaultState& state = Faults();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.renames.Inject(failAtRename, errnoValue);
}

int RenamesSoFar() {
  FaultState& state = Faults();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.renames.calls;
}

namespace seam {

bool WriteFails(int& errnoValue) {
  FaultState& state = Faults();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.writes.Count(errnoValue);
}

bool CloseFails(int& errnoValue) {
  FaultState& state = Faults();
  std::lock_guard<std::mutex> lock(state.mutex);
  if (state.closeFaultErrno == 0) return false;
  errnoValue = state.closeFaultErrno;
  state.closeFaultErrno = 0;
  return true;
}

bool RenameFails(int& errnoValue) {
  FaultState& state = Faults();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.renames.Count(errnoValue);
}

bool ExchangeAllowed() { return exchangeAllowed.load(); }

bool LinkAllowed() { return linkAllowed.load(); }

void CommitStep(const char* step) {
  if (void (*hook)(const char*) = stepHook.load()) hook(step);
}

int DirectoryLockWaitMilliseconds(int usual) {
  const int wait = lockWait.load();
  return wait >= 0 ? wait : usual;
}

}  // namespace seam

}  // namespace minihost
