#pragma once
// What the save signal handlers need: the temporary files of every open save
// in the process, kept where a signal handler can remove them, and a guard
// that holds the signals back while a set is renamed into place.

#include <signal.h>

#include <string>

namespace minihost {
namespace savesignals {

// Registers a temporary file, name in the directory open as directory (which
// stays open until the slot is unregistered); returns its slot (-1 when every
// slot is taken: the file is then only removed by its save, or by a later one
// once this process is gone).
int Register(int directory, const std::string& name);
// Forgets the slot's file (it was renamed or removed).
void Unregister(int slot);

// Blocks the handled signals on this thread and defers them on the others
// for its lifetime; a deferred signal takes effect when the last one ends.
// For steps a signal must not split: a temporary created but not yet
// registered, a set half renamed into place.
class SignalsDeferred {
 public:
  SignalsDeferred();
  SignalsDeferred(const SignalsDeferred&) = delete;
  SignalsDeferred& operator=(const SignalsDeferred&) = delete;
  ~SignalsDeferred();

 private:
  sigset_t oldMask_;
};

// True once SIGXFSZ reached this thread since ClearFileSizeExceeded, which
// every save calls as it begins.
bool FileSizeExceeded();
void ClearFileSizeExceeded();

}  // namespace savesignals
}  // namespace minihost
