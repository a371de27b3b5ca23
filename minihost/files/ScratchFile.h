#pragma once
// A working file of a save that is not one of its outputs, e.g. the raster a
// writable dataset collects before it is saved.

#include <string>
#include <utility>
#include <vector>

namespace minihost {

// A hidden file with a temporary name unique to this process in the directory
// of an output, created exclusively, never through a link. It and the files
// that a library writes beside it (companions: its path plus a suffix) are
// removed by the save signal handlers and when the ScratchFile is destroyed,
// so that none survives a failure or a signal.
class ScratchFile {
 public:
  // Raises TerrError naming output and the reason when it cannot be created.
  ScratchFile(const std::string& output, const std::string& extension,
              const std::vector<std::string>& companionSuffixes);
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  ~ScratchFile();

  const std::string& Path() const { return files_.front().first; }

 private:
  std::vector<std::pair<std::string, int>> files_;  // path, signal-handler slot
};

}  // namespace minihost
