#pragma once
// A working file of a save that is not one of its outputs, e.g. the raster a
// writable dataset collects before it is saved: a hidden temporary in the
// output's directory, marked as a live save's file. It and the files a
// library writes beside it (its name plus one of the companion suffixes) are
// removed by the save signal handlers and when the WorkingFile is destroyed.

#include <memory>
#include <string>
#include <vector>

namespace minihost {
class ScratchFile;
}

class WorkingFile {
 public:
  // Raises TerrError naming output and the reason when it cannot be created.
  WorkingFile(const std::string& output, const std::vector<std::string>& companionSuffixes);
  WorkingFile(const WorkingFile&) = delete;
  WorkingFile& operator=(const WorkingFile&) = delete;
  ~WorkingFile();
  // A path that reaches the file wherever its directory is moved to.
  const std::string& Path() const;

 private:
  std::unique_ptr<minihost::ScratchFile> file_;
};
