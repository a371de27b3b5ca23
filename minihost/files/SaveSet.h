#pragma once
// The pending files of the save open on this thread (see SaveTransaction.h),
// as the host's file layer and writers use them.

#include <sys/types.h>

#include <memory>
#include <string>

namespace minihost {
namespace saveset {

struct Save;

// Opens a save on this thread for its lifetime (the save open before it, if
// any, is suspended); discarded unless committed. A save that replaces an
// output set also removes, when committed, the side files of an earlier
// export under the output's name that it did not write; one that only writes
// a single file replaces that file alone.
class SaveScope {
 public:
  explicit SaveScope(bool replacesOutputSet);
  SaveScope(const SaveScope&) = delete;
  SaveScope& operator=(const SaveScope&) = delete;
  ~SaveScope();
  // Renames the pending files into place. False with the failure recorded.
  bool Commit();
  void Discard();

 private:
  std::unique_ptr<Save> save_;
  Save* previous_;
};

// True while a save is open on this thread.
bool Open();

// Where a file of the open save is created: pending (a temporary name that
// the commit renames to the final one), direct (the final path itself: a
// device or FIFO), or skipped (a side file beside such an output).
enum class Placement { Pending, Direct, Skipped };

// Creates the file for finalPath in the open save. Pending: returns a file
// descriptor open for writing on the new temporary file; temporaryPath gets a
// path that reaches it through the save's descriptor of its directory (valid
// while the save is open, wherever the directory is moved meanwhile). Direct and Skipped: -1 with errno 0
// (for Direct the caller opens finalPath itself). Failure: -1 with errno set, recorded as the save's failure.
int Create(const std::wstring& finalPath, Placement& placement, std::string& temporaryPath);

// The UTF-8 path that holds finalPath's contents for readers on this thread:
// its pending file when it has one in the open save, else finalPath itself.
std::string ReadPath(const std::wstring& finalPath);

// True when a save is open and finalPath is not one of its files, so what is
// on disk there now belongs to an earlier export.
bool IsStale(const std::wstring& finalPath);

// Withdraws finalPath's pending file from the open save (removes it). True
// when it had one.
bool Withdraw(const std::wstring& finalPath);

// Remembers a file failure on this thread: inside a save the first one since
// it began, outside the latest.
void RecordFailure(const std::wstring& path, int errorNumber);

// "<path>: <system's reason>" of the recorded failure; empty when none.
std::wstring FailureText();

// True once SIGXFSZ reached this thread, while its handler was installed,
// since its outermost save began.
bool FileSizeExceeded();

}  // namespace saveset
}  // namespace minihost
