#pragma once
// A directory a save writes into, opened once: the save creates, renames and
// removes its files relative to this descriptor and never through a link, so
// a directory renamed or swapped for a link during the save can neither
// redirect nor strand them.

#include <sys/types.h>

#include <memory>
#include <string>

namespace minihost {

// The directory of a UTF-8 path ("." when it names none, "/" for a name at
// the root) and the name in it.
std::string DirectoryOf(const std::string& path);
std::string NameOf(const std::string& path);

class OutputDirectory {
 public:
  // Opens the directory at path (UTF-8) and removes the temporaries that
  // saves which died left in it. Null with errno set when it cannot be opened.
  static std::unique_ptr<OutputDirectory> Open(const std::string& path);
  OutputDirectory(const OutputDirectory&) = delete;
  OutputDirectory& operator=(const OutputDirectory&) = delete;
  ~OutputDirectory();

  int Descriptor() const { return fd_; }
  const std::string& Path() const { return path_; }
  dev_t Device() const { return device_; }
  ino_t Inode() const { return inode_; }
  // A path that reaches name in this directory wherever it is now, for code
  // that only takes paths (GDAL, streams).
  std::string PathTo(const std::string& name) const;

  // Creates a new temporary file (mode 0666 under the umask, or mode when
  // not 0) and returns a descriptor open for writing on it; its name goes to
  // name and lock holds a second descriptor that keeps it marked as a live
  // save's file until closed. -1 with errno set on failure.
  int CreateTemporary(mode_t mode, std::string& name, int& lock);

  // Exclusive for a commit into this directory; released by Unlock or the
  // destructor.
  void Lock();
  void Unlock();

 private:
  OutputDirectory(int fd, std::string path, dev_t device, ino_t inode);
  void RemoveDeadTemporaries();

  int fd_;
  std::string path_;
  dev_t device_;
  ino_t inode_;
  bool lockable_ = true;  // false when the directory cannot be read (no lock, no clean-up)
};

}  // namespace minihost
