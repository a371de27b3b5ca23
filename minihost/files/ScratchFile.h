#pragma once
// A working file of a save that is not one of its outputs, e.g. the raster a
// writable dataset collects before it is saved.

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace minihost {

class OutputDirectory;

// A hidden temporary file in the directory of an output, created exclusively
// relative to that directory's descriptor and marked as a live save's file
// (a later save removes it once this process is gone). It and the files that
// a library writes beside it (companions: its name plus a suffix) are removed
// by the save signal handlers and when the ScratchFile is destroyed, so that
// none survives a failure or a signal.
class ScratchFile {
 public:
  // Raises TerrError naming output and the reason when it cannot be created.
  ScratchFile(const std::string& output, const std::vector<std::string>& companionSuffixes);
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  ~ScratchFile();

  // A path that reaches the file wherever its directory is moved to.
  const std::string& Path() const { return path_; }

 private:
  std::unique_ptr<OutputDirectory> directory_;
  std::string path_;
  int lock_ = -1;
  std::vector<std::pair<std::string, int>> files_;  // name, signal-handler slot
};

}  // namespace minihost
