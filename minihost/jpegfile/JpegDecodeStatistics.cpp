#include "minihost/jpegfile/JpegDecodeStatistics.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "minihost/files/WriteTap.h"
#include "minihost/jpegfile/DecodeThreads.h"
#include "minihost/jpegfile/JpegBandDecode.h"
#include "minihost/jpegfile/JpegCountingDecode.h"

namespace minihost {

namespace {

class FileFeed : public ByteFeed {
 public:
  explicit FileFeed(FILE* file) : file_(file), buffer_(size_t{1} << 20) {}
  bool Next(const uint8_t*& data, size_t& size) override {
    size = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    data = buffer_.data();
    return size > 0;
  }

 private:
  FILE* file_;
  std::vector<uint8_t> buffer_;
};

class TapFeed : public ByteFeed {
 public:
  explicit TapFeed(TappedFile& file) : file_(file) {}
  bool Next(const uint8_t*& data, size_t& size) override {
    do {
      if (!file_.Next(chunk_)) return false;
    } while (chunk_.empty());
    data = chunk_.data();
    size = chunk_.size();
    return true;
  }

 private:
  TappedFile& file_;
  std::vector<uint8_t> chunk_;
};

// The chunks of a feed, numbered by their offset in the file.
NextChunk ChunksOf(ByteFeed& feed) {
  auto offset = std::make_shared<int64_t>(0);
  return [&feed, offset](ByteChunk& chunk) {
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (!feed.Next(data, size)) return false;
    chunk.bytes = std::make_shared<const std::vector<uint8_t>>(data, data + size);
    chunk.offset = *offset;
    *offset += static_cast<int64_t>(size);
    return true;
  };
}

// The chunks of a tapped file, numbered by their offset in it: each is handed
// on as the tap queued it, with no copy.
NextChunk ChunksOf(TappedFile& file) {
  auto offset = std::make_shared<int64_t>(0);
  return [&file, offset](ByteChunk& chunk) {
    std::vector<uint8_t> bytes;
    do {
      if (!file.Next(bytes)) return false;
    } while (bytes.empty());
    chunk.offset = *offset;
    *offset += static_cast<int64_t>(bytes.size());
    chunk.bytes = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    return true;
  };
}

// Decodes feed whole or, with several threads, in bands from chunks, which
// hold the bytes of feed. declined tells that the bands could not split it:
// the feed is then used up.
JpegStatistics Decode(ByteFeed& feed, const NextChunk& chunks, int threads, long bandRows,
                      const DecodeProgress& progress, bool& declined, const MaskRows& mask = nullptr) {
  JpegStatistics statistics;
  declined = false;
  if (threads > 1) {
    BandSplit split;
    split.threads = threads;
    split.bandRows = bandRows;
    split.mask = mask;
    declined = !DecodeInBands(chunks, split, progress, statistics);
    return statistics;
  }
  statistics.ok = DecodeAndCount(feed, CountedRows(), mask, progress, statistics);
  return statistics;
}

// The decode that runs beside the writer of one tapped file.
struct TapDecode {
  RunningDecode running;
  std::mutex mutex;
  std::condition_variable changed;
  bool done = false;
  bool declined = false;  // the bands could not split it: the file is decoded
  long rows = 0, height = 0;
  JpegStatistics statistics;
};

std::shared_ptr<void> StartTapDecode(const uint8_t* firstBytes, size_t size,
                                     const std::shared_ptr<TappedFile>& file) {
  if (size < 3 || firstBytes[0] != 0xFF || firstBytes[1] != 0xD8 || firstBytes[2] != 0xFF) return nullptr;
  auto decode = std::make_shared<TapDecode>();
  const int threads = DecodeThreadsAvailable();
  std::thread thread;
  const bool started = StartDecodeThread(
      [decode, file, threads] {
        TapFeed feed(*file);
        bool declined = false;
        JpegStatistics statistics = Decode(
            feed, ChunksOf(*file), threads, 0,
            [&decode](long rows, long height) {
              // The waiter is woken once per percent, not per batch of rows.
              std::lock_guard<std::mutex> lock(decode->mutex);
              const bool step = height != decode->height ||
                                (height > 0 && rows * 100 / height != decode->rows * 100 / height);
              decode->rows = rows;
              decode->height = height;
              if (step) decode->changed.notify_all();
            },
            declined);
        file->Finish();
        std::lock_guard<std::mutex> lock(decode->mutex);
        decode->statistics = statistics;
        decode->declined = declined;
        decode->done = true;
        decode->changed.notify_all();
      },
      thread);
  // Without a thread the file is decoded once it is written.
  if (!started) return nullptr;
  thread.detach();
  return decode;
}

// Waits for the decode beside the writer, passing its progress on.
JpegStatistics Await(TapDecode& decode, const DecodeProgress& progress, bool& declined) {
  std::unique_lock<std::mutex> lock(decode.mutex);
  long shown = -1;
  while (!decode.done) {
    if (progress && decode.height > 0 && decode.rows != shown) {
      shown = decode.rows;
      const long height = decode.height;
      lock.unlock();
      progress(shown, height);
      lock.lock();
      continue;
    }
    decode.changed.wait(lock);
  }
  declined = decode.declined;
  return decode.statistics;
}

}  // namespace

JpegStatistics JpegFileStatistics(const std::string& path, const DecodeProgress& progress,
                                  const MaskRows& mask, bool maskFromAnyThread) {
  if (std::shared_ptr<TappedFile> tapped = ClaimTappedFile(path)) {
    auto decode = std::static_pointer_cast<TapDecode>(tapped->consumerState);
    bool declined = false;
    JpegStatistics statistics = Await(*decode, mask ? DecodeProgress() : progress, declined);
    // A stream the tap saw only in part says nothing of the file, and the
    // decode beside the writer counts every pixel: decode the file.
    if (tapped->Complete() && !mask && !declined) return statistics;
  }
  JpegStatistics statistics;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    statistics.message = std::strerror(errno);
    return statistics;
  }
  const int threads = DecodeThreadsAvailable();
  if (mask && maskFromAnyThread && threads > 1) {
    const RunningDecode running;
    FileFeed bands(file);
    bool declined = true;
    statistics = Decode(bands, ChunksOf(bands), threads, 0, progress, declined, mask);
    if (!declined && !std::ferror(file)) {
      std::fclose(file);
      return statistics;
    }
    statistics = JpegStatistics();
    std::rewind(file);
  }
  FileFeed feed(file);
  statistics.ok = DecodeAndCount(feed, CountedRows(), mask, progress, statistics);
  std::fclose(file);
  return statistics;
}

void DecodeJpegsAsTheyAreWritten() { SetTapConsumer(&StartTapDecode); }

JpegStatistics JpegBufferStatistics(const uint8_t* bytes, size_t size, size_t chunkBytes, int threads,
                                    long bandRows, bool* split, const MaskRows& mask) {
  BufferFeed feed(bytes, size, std::max<size_t>(1, chunkBytes));
  bool declined = false;
  JpegStatistics statistics =
      Decode(feed, ChunksOf(feed), threads, bandRows, DecodeProgress(), declined, mask);
  if (split != nullptr) *split = threads > 1 && !declined;
  if (!declined) return statistics;
  BufferFeed whole(bytes, size, std::max<size_t>(1, chunkBytes));
  return Decode(whole, ChunksOf(whole), 1, 0, DecodeProgress(), declined, mask);
}

}  // namespace minihost
