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

  // Creates a new temporary file with mode (under the umask) and returns a
  // descriptor open for writing on it; its name goes to name, lock holds a
  // second descriptor that keeps it marked as a live save's file until
  // closed, and slot its place among the files the save signal handlers
  // remove (registered before any handler can miss it). -1 with errno set
  // on failure.
  int CreateTemporary(mode_t mode, std::string& name, int& lock, int& slot);

  // Exclusive for a commit into this directory; released by Unlock or the
  // destructor. A lock another process holds (a user's flock) is waited for
  // a bounded time, with a warning; false with errno EWOULDBLOCK after it.
  bool Lock();
  void Unlock();

  // False when the directory can be written but not read: a save there can
  // neither lock it, nor clean it, nor sync it.
  bool Readable() const { return lockable_; }

  // Puts the older file kept at aside (see OutputSet::AsideName) back at its
  // name when that was left empty, else removes it. Only while no commit
  // into the directory can be running (it is locked, or cannot be).
  void RestoreOlderFile(const std::string& aside);

 private:
  OutputDirectory(int fd, std::string path, dev_t device, ino_t inode);
  bool LockAs(int operation);
  void RemoveDeadTemporaries();

  int fd_;
  std::string path_;
  dev_t device_;
  ino_t inode_;
  bool lockable_ = true;  // false when the directory cannot be read (no lock, no clean-up)
};

}  // namespace minihost
