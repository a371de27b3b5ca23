#pragma once
// The write tap of the file layer: when a consumer is installed, every file
// whose first bytes it accepts has its bytes handed, in write order, to that
// consumer on a thread of its own while the file is still being written.

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace minihost {

// The bytes of one tapped file.
class TappedFile {
 public:
  TappedFile(dev_t device, ino_t inode, std::string path);

  // Consumer side. The next chunk in write order; false when the file is
  // complete (every byte was handed over) or the tap gave it up.
  bool Next(std::vector<uint8_t>& chunk);
  // The consumer needs no more bytes: writes go on without queueing.
  void Finish();
  // True when Next ended because every byte of the file was handed over.
  bool Complete() const;

  // Tap side.
  // Queues a copy of bytes, written at offset; a gap or an overlap gives the file up.
  void Append(const uint8_t* bytes, size_t size, int64_t offset);
  // No byte is coming any more; the file on disk has fileSize bytes.
  void End(int64_t fileSize);
  void Abandon();

  dev_t Device() const { return device_; }
  ino_t Inode() const { return inode_; }
  const std::string& Path() const { return path_; }

  // What the consumer keeps for whoever claims the file.
  std::shared_ptr<void> consumerState;

 private:
  enum State { Writing, Ended, Abandoned };
  const dev_t device_;
  const ino_t inode_;
  const std::string path_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<uint8_t>> chunks_;
  std::vector<uint8_t> gathering_;  // written bytes not yet a whole chunk
  size_t queuedBytes_ = 0;
  int64_t receivedBytes_ = 0;
  State state_ = Writing;
  bool finished_ = false;
  bool complete_ = false;
};

// Decides from a file's first write whether to tap it; when it does, starts
// the consumer's thread and returns what it keeps (stored as consumerState).
typedef std::shared_ptr<void> (*TapConsumer)(const uint8_t* firstBytes, size_t size,
                                             const std::shared_ptr<TappedFile>& file);

// Installs the consumer of new files (null: tap nothing).
void SetTapConsumer(TapConsumer consumer);

// While one exists, the files this thread starts writing are not tapped.
class UntappedWrites {
 public:
  UntappedWrites();
  ~UntappedWrites();
  UntappedWrites(const UntappedWrites&) = delete;
  UntappedWrites& operator=(const UntappedWrites&) = delete;

 private:
  bool previous_;
};

// Called by tfio_fwrite with what it wrote; returns items.
size_t TapWrite(FILE* stream, const void* data, size_t itemSize, size_t items);

// The tapped file now at path when the tap saw every byte of it, with no byte
// pending; null otherwise. A file is claimed once.
std::shared_ptr<TappedFile> ClaimTappedFile(const std::string& path);

}  // namespace minihost
