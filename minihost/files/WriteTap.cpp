/*
 * Copies what is written through stdio FILEs into per-file queues that a consumer reads while
 * writing goes on. TapWrite starts a queue when a write begins at offset 0 and the consumer
 * accepts it, then passes that write and later ones on the same FILE to Append; Next takes the
 * chunks out on the reading side. ClaimTappedFile finds a file by device and inode, takes it off
 * the registry and ends its queue. The registry's lock guards the consumer and the list of files,
 * while each TappedFile's own lock guards its queue and state.
 */
#include "minihost/files/WriteTap.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace minihost {

namespace {

// Bytes queued for a consumer before the writer waits for it.
constexpr size_t kQueueLimit = size_t{16} << 20;
// Writes are gathered into chunks of this size, so that the consumer is woken
// once per chunk, not once per write.
constexpr size_t kChunkBytes = size_t{64} << 10;

struct Registry {
  std::mutex mutex;
  TapConsumer consumer = nullptr;
  struct Entry {
    FILE* stream;  // null once another file was opened on the same FILE
    std::shared_ptr<TappedFile> file;
  };
  std::vector<Entry> entries;
};

thread_local bool untapped = false;

// Allocated once and not destroyed, so threads still writing while the process exits find a live
// mutex.
Registry& TheRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

bool SameFile(const struct stat& info, const TappedFile& file) {
  return info.st_dev == file.Device() && info.st_ino == file.Inode();
}

// A file no longer present under its path was removed (a failed save): nobody
// will claim it. Its descriptor is not looked at: another thread may have
// closed it, and the number may name another file by now.
bool Forgotten(const TappedFile& file) {
  struct stat info;
  return ::stat(file.Path().c_str(), &info) != 0 || !SameFile(info, file);
}

std::string PathOfDescriptor(int descriptor) {
  char link[64], target[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
  // readlink adds no terminating zero, so the string is built from the returned length.
  const ssize_t length = ::readlink(link, target, sizeof target - 1);
  return length > 0 ? std::string(target, static_cast<size_t>(length)) : std::string();
}

}  // namespace

TappedFile::TappedFile(dev_t device, ino_t inode, std::string path)
    : device_(device), inode_(inode), path_(std::move(path)) {}

bool TappedFile::Next(std::vector<uint8_t>& chunk) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !chunks_.empty() || state_ != Writing; });
  // An ended file still delivers its queued chunks before false is returned; an abandoned one
  // stops at once, whatever is queued.
  if (state_ == Abandoned || chunks_.empty()) return false;
  chunk.swap(chunks_.front());
  chunks_.pop_front();
  queuedBytes_ -= chunk.size();
  changed_.notify_all();
  return true;
}

void TappedFile::Finish() {
  std::lock_guard<std::mutex> lock(mutex_);
  // The flag outlives this call: Append keeps counting bytes but queues none, and a writer waiting
  // for room wakes and leaves.
  finished_ = true;
  chunks_.clear();
  gathering_.clear();
  queuedBytes_ = 0;
  changed_.notify_all();
}

bool TappedFile::Complete() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return complete_;
}

void TappedFile::Append(const uint8_t* bytes, size_t size, int64_t offset) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (state_ != Writing) return;
  // With 100 bytes received, offset 120 is a gap and 80 an overlap. An offset of -1 (position
  // unknown) can't match either, since the count starts at 0 and grows.
  if (offset != receivedBytes_) {
    state_ = Abandoned;
    changed_.notify_all();
    return;
  }
  // Counted before the finished_ test, so that End can compare sizes even when the consumer
  // stopped reading early.
  receivedBytes_ += static_cast<int64_t>(size);
  if (finished_) return;
  gathering_.insert(gathering_.end(), bytes, bytes + size);
  if (gathering_.size() < kChunkBytes) return;
  // The limit is tested before the chunk is added, so the queue can pass it by one chunk.
  changed_.wait(lock, [this] { return queuedBytes_ < kQueueLimit || finished_ || state_ != Writing; });
  // The wait released the lock, so Finish, End or Abandon may have run meanwhile.
  if (finished_ || state_ != Writing) return;
  queuedBytes_ += gathering_.size();
  chunks_.push_back(std::move(gathering_));
  // A moved-from vector has unspecified contents; clearing makes it empty for the next chunk.
  gathering_.clear();
  changed_.notify_all();
}

void TappedFile::End(int64_t fileSize) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (state_ == Writing) {
    complete_ = fileSize == receivedBytes_;
    state_ = complete_ ? Ended : Abandoned;
    if (complete_ && !finished_ && !gathering_.empty()) chunks_.push_back(std::move(gathering_));
  }
  changed_.notify_all();
}

void TappedFile::Abandon() {
  std::lock_guard<std::mutex> lock(mutex_);
  state_ = Abandoned;
  chunks_.clear();
  gathering_.clear();
  queuedBytes_ = 0;
  changed_.notify_all();
}

// Saving the earlier value lets scopes nest: leaving the inner one keeps the outer one in force.
UntappedWrites::UntappedWrites() : previous_(untapped) { untapped = true; }

UntappedWrites::~UntappedWrites() { untapped = previous_; }

void SetTapConsumer(TapConsumer consumer) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  registry.consumer = consumer;
}

size_t TapWrite(FILE* stream, const void* data, size_t itemSize, size_t items) {
  const size_t size = itemSize * items;
  Registry& registry = TheRegistry();
  std::shared_ptr<TappedFile> target;
  int64_t offset = -1;
  {
    std::lock_guard<std::mutex> lock(registry.mutex);
    if (registry.consumer == nullptr || size == 0 || stream == nullptr) return items;
    // The position is read after the write, so the start is the position less the size: 4096 bytes
    // ending at 4096 began at 0.
    const int64_t end = static_cast<int64_t>(::ftello(stream));
    offset = end >= 0 ? end - static_cast<int64_t>(size) : -1;
    auto entry = std::find_if(registry.entries.begin(), registry.entries.end(),
                              [stream](const Registry::Entry& e) { return e.stream == stream; });
    if (offset == 0) {
      // A new file on this FILE: the file tapped before it under it is written.
      if (entry != registry.entries.end()) entry->stream = nullptr;
      registry.entries.erase(std::remove_if(registry.entries.begin(), registry.entries.end(),
                                            [](const Registry::Entry& e) {
                                              if (e.stream != nullptr || !Forgotten(*e.file)) return false;
                                              // Takes the file's lock while holding the
                                              // registry's; code that holds a file's lock must not
                                              // take the registry's.
                                              e.file->Abandon();
                                              return true;
                                            }),
                             registry.entries.end());
      // Tested after the old entry was detached, so that writes to this untapped file don't reach
      // the earlier file's queue.
      if (untapped) return items;
      const int descriptor = ::fileno(stream);
      struct stat info;
      if (descriptor < 0 || ::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) return items;
      auto file = std::make_shared<TappedFile>(info.st_dev, info.st_ino, PathOfDescriptor(descriptor));
      // Runs under the registry's lock, so the consumer must not call SetTapConsumer or
      // ClaimTappedFile on this thread.
      file->consumerState = registry.consumer(static_cast<const uint8_t*>(data), size, file);
      if (!file->consumerState) return items;
      registry.entries.push_back({stream, file});
      target = file;
    } else if (entry != registry.entries.end()) {
      target = entry->file;
    }
  }
  // Outside the registry's lock: a full queue makes this writer alone wait.
  if (target) target->Append(static_cast<const uint8_t*>(data), size, offset);
  return items;
}

std::shared_ptr<TappedFile> ClaimTappedFile(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return nullptr;
  Registry& registry = TheRegistry();
  std::shared_ptr<TappedFile> file;
  {
    std::lock_guard<std::mutex> lock(registry.mutex);
    auto entry = std::find_if(registry.entries.begin(), registry.entries.end(),
                              [&info](const Registry::Entry& e) { return SameFile(info, *e.file); });
    if (entry == registry.entries.end()) return nullptr;
    file = entry->file;
    registry.entries.erase(entry);
  }
  // Compares the size on disk with the bytes received, so the stream must be flushed before the
  // claim; Complete() gives the result.
  file->End(static_cast<int64_t>(info.st_size));
  return file;
}

}  // namespace minihost
