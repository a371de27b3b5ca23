/*
 * Decodes a JPEG and counts its samples into one histogram per component, from the finished file
 * or beside the writer while the file is being written. A ByteFeed supplies chunks that FillInput
 * hands to libjpeg; DecodeStream fills batches of rows, and RowCounter counts one batch while the
 * next is decoded. StartTapDecode runs this on a detached thread and leaves the result in a
 * TapDecode, which JpegFileStatistics waits for before it falls back to reading the file. Errors
 * leave libjpeg through longjmp, so the counter has to be drained before the rows' memory is
 * released.
 */
#include "minihost/statistics/JpegDecodeStatistics.h"

// libjpeg's header needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include <condition_variable>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "minihost/base/WorkerThreads.h"
#include "minihost/files/WriteTap.h"

namespace minihost {

namespace {

// Where the decoder takes its bytes from.
class ByteFeed {
 public:
  virtual ~ByteFeed() = default;
  // The next non-empty chunk; false at the end.
  virtual bool Next(const uint8_t*& data, size_t& size) = 0;
};

// Borrows the file, which the caller closes. A chunk is valid until the next call overwrites the
// buffer.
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
    // Empty chunks are passed over because FillInput must give libjpeg at least one byte.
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

// manager must stay the first member: libjpeg holds a pointer to it, which FillInput casts back to
// the whole struct.
struct FeedSource {
  jpeg_source_mgr manager;
  ByteFeed* feed;
};

// manager comes first here too, for the cast in FailWith.
struct ErrorExit {
  jpeg_error_mgr manager;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr info) {
  FeedSource* source = reinterpret_cast<FeedSource*>(info->src);
  const uint8_t* data = nullptr;
  size_t size = 0;
  // Running out of bytes is an error instead of a made-up end marker, so a truncated stream yields
  // no statistics. ERREXIT does not return.
  if (!source->feed->Next(data, size)) ERREXIT(info, JERR_INPUT_EOF);
  source->manager.next_input_byte = data;
  source->manager.bytes_in_buffer = size;
  return TRUE;
}

// A skip may reach past the buffered chunk: with 100 bytes buffered and 250 to skip, 100 are
// dropped, the feed is asked for more and 150 come off what follows.
void SkipInput(j_decompress_ptr info, long count) {
  jpeg_source_mgr* source = info->src;
  while (count > 0) {
    if (source->bytes_in_buffer == 0) FillInput(info);
    const size_t step = std::min(static_cast<size_t>(count), source->bytes_in_buffer);
    source->next_input_byte += step;
    source->bytes_in_buffer -= step;
    count -= static_cast<long>(step);
  }
}

void FailWith(j_common_ptr info) {
  ErrorExit* error = reinterpret_cast<ErrorExit*>(info->err);
  (*info->err->format_message)(info, error->message);
  // libjpeg requires that its error handler not return; this goes back to the setjmp in
  // DecodeStream.
  std::longjmp(error->jump, 1);
}

// A warning means corrupt data: no statistic is taken from it.
void WarningFails(j_common_ptr info, int level) {
  // Levels of 0 and above are trace messages, which are ignored.
  if (level < 0) FailWith(info);
}

// Counts decoded rows into the histograms on a thread of its own: one batch
// while the decoder fills the next. When no thread can be started, each batch
// is counted as it is handed over.
class RowCounter {
 public:
  explicit RowCounter(std::array<ByteHistogram, 3>& bands) : bands_(bands) {
    try {
      thread_ = StartWorkerThread([this] { Run(); });
    } catch (const std::system_error&) {
    }
  }
  RowCounter(const RowCounter&) = delete;
  RowCounter& operator=(const RowCounter&) = delete;
  ~RowCounter() {
    if (!thread_.joinable()) return;
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !busy_; });
    stopping_ = true;
    changed_.notify_all();
    // Run needs the mutex to see stopping_ and return, so joining with the lock held would
    // deadlock.
    lock.unlock();
    thread_.join();
  }

  // Hands rows over once the batch handed over before is counted, so that
  // the decoder may fill that batch's rows again.
  // mask, when not null, holds count rows of width bytes: only pixels at 255 count.
  void Submit(JSAMPARRAY rows, JDIMENSION count, JDIMENSION width, int components, const uint8_t* mask) {
    std::unique_lock<std::mutex> lock(mutex_);
    // CountBatch reads the batch fields without the lock, so they may change only while busy_ is
    // false.
    changed_.wait(lock, [this] { return !busy_; });
    mask_ = mask;
    rows_ = rows;
    count_ = count;
    width_ = width;
    components_ = components;
    if (!thread_.joinable()) {
      CountBatch();
      return;
    }
    busy_ = true;
    changed_.notify_all();
  }
  // Returns once every batch handed over is counted.
  void Drain() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !busy_; });
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return busy_ || stopping_; });
      if (!busy_) return;
      // Counting runs unlocked, while busy_ keeps Submit and Drain waiting and the batch in place.
      lock.unlock();
      CountBatch();
      lock.lock();
      busy_ = false;
      changed_.notify_all();
    }
  }

  void CountBatch() {
    for (JDIMENSION r = 0; r < count_; ++r) {
      if (mask_ == nullptr) {
        ByteHistogram::AddPixels(rows_[r], components_, width_, bands_.data());
      } else {
        AddMaskedRow(rows_[r], mask_ + static_cast<size_t>(r) * width_);
      }
    }
  }

  void AddMaskedRow(const uint8_t* pixels, const uint8_t* mask) {
    // Gathers one component into a contiguous row, because AddMasked pairs each sample with one
    // mask byte. With 3 components, component 1 of pixel 2 comes from index 2 * 3 + 1 = 7.
    plane_.resize(width_);
    for (int c = 0; c < components_; ++c) {
      for (JDIMENSION x = 0; x < width_; ++x) plane_[x] = pixels[static_cast<size_t>(x) * components_ + c];
      bands_[static_cast<size_t>(c)].AddMasked(plane_.data(), mask, width_);
    }
  }

  // Owned by the caller. While the thread runs, the counts may be read only after Drain or the
  // destructor.
  std::array<ByteHistogram, 3>& bands_;
  std::vector<uint8_t> plane_;
  const uint8_t* mask_ = nullptr;
  std::mutex mutex_;
  std::condition_variable changed_;
  JSAMPARRAY rows_ = nullptr;
  JDIMENSION count_ = 0, width_ = 0;
  int components_ = 0;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

// The decode proper. Nothing here has a destructor: libjpeg's errors leave
// through longjmp. The rows go into libjpeg's own memory, two batches that
// the decoder and the counter take turns at.
bool DecodeStream(ByteFeed& feed, JpegStatistics& out, const DecodeProgress& progress, const MaskRows& mask,
                  RowCounter* counter) {
  jpeg_decompress_struct info;
  ErrorExit error;
  FeedSource source;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = FailWith;
  error.manager.emit_message = WarningFails;
  error.message[0] = '\0';
  if (setjmp(error.jump) != 0) {
    // The counting thread may still be reading rows that the next call frees.
    counter->Drain();
    jpeg_destroy_decompress(&info);
    out.message = error.message;
    return false;
  }
  jpeg_create_decompress(&info);
  source.manager.init_source = InitSource;
  source.manager.fill_input_buffer = FillInput;
  source.manager.skip_input_data = SkipInput;
  source.manager.resync_to_restart = jpeg_resync_to_restart;
  source.manager.term_source = TermSource;
  source.manager.next_input_byte = nullptr;
  source.manager.bytes_in_buffer = 0;
  source.feed = &feed;
  info.src = &source.manager;
  jpeg_read_header(&info, TRUE);
  // out.bands has room for three histograms, so other component counts are refused before any row
  // is decoded.
  if (info.num_components != 1 && info.num_components != 3) {
    std::snprintf(error.message, sizeof error.message, "a JPEG of %d components", info.num_components);
    jpeg_destroy_decompress(&info);
    out.message = error.message;
    return false;
  }
  jpeg_start_decompress(&info);
  const int components = info.output_components;
  const JDIMENSION batchRows = 32;
  const JDIMENSION rowSamples = info.output_width * static_cast<JDIMENSION>(components);
  // Image pool memory goes with the decompressor, so neither the normal path nor the error path
  // frees the batches itself.
  JSAMPARRAY batches[2] = {
      (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, rowSamples, batchRows),
      (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, rowSamples, batchRows)};
  JSAMPARRAY masks[2] = {nullptr, nullptr};
  if (mask) {
    // A single long row holds the masks of a whole batch, so that row r starts at r * width, where
    // CountBatch looks for it.
    for (JSAMPARRAY& rows : masks)
      rows = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                       info.output_width * batchRows, 1);
  }
  // An image of 70 rows goes over as batches of 32, 32 and 6, in buffers 0, 1 and 0.
  for (int turn = 0; info.output_scanline < info.output_height; turn ^= 1) {
    const JDIMENSION first = info.output_scanline;
    JDIMENSION filled = 0;
    // jpeg_read_scanlines may return fewer rows than asked for, hence the loop.
    while (filled < batchRows && info.output_scanline < info.output_height) {
      filled += jpeg_read_scanlines(&info, batches[turn] + filled, batchRows - filled);
    }
    if (mask && !mask(static_cast<long>(first), static_cast<long>(filled), masks[turn][0], error.message,
                      sizeof error.message)) {
      // Takes the same exit as a libjpeg error, so the counter is drained and the text in
      // error.message is reported.
      std::longjmp(error.jump, 1);
    }
    counter->Submit(batches[turn], filled, info.output_width, components, mask ? masks[turn][0] : nullptr);
    if (progress) progress(static_cast<long>(info.output_scanline), static_cast<long>(info.output_height));
  }
  // The last batch may still be being counted, and finishing the decompressor releases its rows.
  counter->Drain();
  out.width = static_cast<long>(info.output_width);
  out.height = static_cast<long>(info.output_height);
  out.components = components;
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

bool DecodeCounting(ByteFeed& feed, JpegStatistics& out, const DecodeProgress& progress,
                    const MaskRows& mask = nullptr) {
  // Lives in this frame, outside the one longjmp returns to, so its destructor still runs after a
  // failed decode.
  RowCounter counter(out.bands);
  return DecodeStream(feed, out, progress, mask, &counter);
}

// The decode that runs beside the writer of one tapped file.
struct TapDecode {
  // Guards the members below, which the decoding thread writes and Await reads.
  std::mutex mutex;
  std::condition_variable changed;
  bool done = false;
  long rows = 0, height = 0;
  JpegStatistics statistics;
};

std::shared_ptr<void> StartTapDecode(const uint8_t* firstBytes, size_t size,
                                     const std::shared_ptr<TappedFile>& file) {
  if (size < 3 || firstBytes[0] != 0xFF || firstBytes[1] != 0xD8 || firstBytes[2] != 0xFF) return nullptr;
  auto decode = std::make_shared<TapDecode>();
  // Without a thread beside the writer, the file is decoded once written.
  std::thread thread;
  try {
    // The lambda holds shared pointers by value, because the detached thread may outlive this call
    // and must keep both objects alive.
    thread = StartWorkerThread([decode, file] {
      TapFeed feed(*file);
      JpegStatistics statistics;
      statistics.ok = DecodeCounting(feed, statistics, [&decode](long rows, long height) {
        std::lock_guard<std::mutex> lock(decode->mutex);
        decode->rows = rows;
        decode->height = height;
        decode->changed.notify_all();
      });
      // Called after a failed decode as well, and before done is set, so Await cannot return ahead
      // of it.
      file->Finish();
      std::lock_guard<std::mutex> lock(decode->mutex);
      decode->statistics = statistics;
      decode->done = true;
      decode->changed.notify_all();
    });
  } catch (const std::system_error&) {
    return nullptr;
  }
  thread.detach();
  return decode;
}

// Waits for the decode beside the writer, passing its progress on.
JpegStatistics Await(TapDecode& decode, const DecodeProgress& progress) {
  std::unique_lock<std::mutex> lock(decode.mutex);
  long shown = -1;
  while (!decode.done) {
    // height stays 0 until the first batch is reported, and shown keeps the same row count from
    // being passed on twice.
    if (progress && decode.height > 0 && decode.rows != shown) {
      shown = decode.rows;
      const long height = decode.height;
      // The decoding thread takes this mutex to report its rows, so a slow callback must not hold
      // it.
      lock.unlock();
      progress(shown, height);
      lock.lock();
      // A notification may have come while the lock was released, so the state is checked again
      // before waiting.
      continue;
    }
    decode.changed.wait(lock);
  }
  return decode.statistics;
}

}  // namespace

JpegStatistics JpegFileStatistics(const std::string& path, const DecodeProgress& progress,
                                  const MaskRows& mask) {
  if (std::shared_ptr<TappedFile> tapped = ClaimTappedFile(path)) {
    auto decode = std::static_pointer_cast<TapDecode>(tapped->consumerState);
    // With a mask, this decode's progress is withheld, since the caller will see that of the file
    // decode below.
    JpegStatistics statistics = Await(*decode, mask ? DecodeProgress() : progress);
    // A stream the tap saw only in part says nothing of the file, and the
    // decode beside the writer counts every pixel: decode the file.
    if (tapped->Complete() && !mask) return statistics;
  }
  JpegStatistics statistics;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    statistics.message = std::strerror(errno);
    return statistics;
  }
  FileFeed feed(file);
  // Libjpeg failures come back as a false result, so the file is closed after them too.
  statistics.ok = DecodeCounting(feed, statistics, progress, mask);
  std::fclose(file);
  return statistics;
}

void DecodeJpegsAsTheyAreWritten() { SetTapConsumer(&StartTapDecode); }

}  // namespace minihost
