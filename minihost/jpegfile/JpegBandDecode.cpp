/*
 * Decodes a JPEG on several threads: the calling thread scans the entropy-coded data, cuts the MCU
 * rows into bands and queues them, and helper threads decode them and count their pixels. When the
 * queue grows long, or there are no helpers, the scanning thread decodes too. Each run of the work
 * loop counts into statistics of its own and merges them under the lock as it ends, so the totals
 * are complete only once the helpers are joined.
 */
#include "minihost/jpegfile/JpegBandDecode.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "minihost/jpegfile/DecodeThreads.h"
#include "minihost/jpegfile/JpegBandStream.h"

namespace minihost {

namespace {

// Bands waiting for a thread, and what the threads counted.
class BandWork {
 public:
  BandWork(const JpegLayout& layout, const MaskRows& mask, const DecodeProgress& progress)
      : layout_(layout), mask_(mask), progress_(progress) {}

  void Add(JpegBand band) {
    std::lock_guard<std::mutex> lock(mutex_);
    waiting_.push_back(std::move(band));
    changed_.notify_one();
  }
  void Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    changed_.notify_all();
  }
  size_t Waiting() {
    std::lock_guard<std::mutex> lock(mutex_);
    return waiting_.size();
  }
  // Decodes bands until none is waiting (and, when wait, the work is closed).
  void Work(bool wait) {
    JpegStatistics counted;
    std::vector<uint8_t> stream;
    for (;;) {
      JpegBand band;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        // Closing does not cut the queue short: the loop ends only when nothing waits, so a closed
        // queue is still drained.
        if (wait) changed_.wait(lock, [this] { return !waiting_.empty() || closed_; });
        if (waiting_.empty()) break;
        band = std::move(waiting_.front());
        waiting_.pop_front();
      }
      // After a failure the remaining bands are taken off the queue but not decoded, so it empties
      // quickly.
      if (!failed_.load() && !Decode(band, stream, counted)) failed_.store(true);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t c = 0; c < counted.bands.size(); ++c) totals_.bands[c].Merge(counted.bands[c]);
  }
  bool Failed() const { return failed_.load(); }
  long Rows() const { return rows_.load(); }
  const JpegStatistics& Totals() const { return totals_; }

 private:
  bool Decode(JpegBand& band, std::vector<uint8_t>& stream, JpegStatistics& counted) {
    if (!WriteBandStream(layout_, band, stream)) return false;
    band.chunks.clear();
    const JpegBandRows rows = BandRows(layout_, band);
    BufferFeed feed(stream.data(), stream.size(), stream.size());
    long reported = 0;
    MaskRows mask;
    if (mask_) {
      // DecodeAndCount numbers rows from the first one counted: with firstRow 10 and 16 rows per
      // MCU row, its row 0 is image row 160.
      const long top = band.firstRow * layout_.rowsPerMcuRow;
      mask = [this, top](long firstRow, long count, unsigned char* out, char* message, size_t size) {
        return mask_(top + firstRow, count, out, message, size);
      };
    }
    const bool decoded = DecodeAndCount(
        feed, {rows.discard, rows.count}, mask,
        [this, &reported](long done, long) {
          // done is cumulative within the band, so only the increase is added: 16 and then 32 add
          // 16 each. fetch_add returns the sum before the addition, hence the increase once more.
          // Threads may report their totals out of order.
          const long total = rows_.fetch_add(done - reported) + done - reported;
          reported = done;
          if (progress_) progress_(total, layout_.height);
        },
        counted);
    return decoded && counted.width == layout_.width && counted.height == rows.height &&
           reported == rows.count;
  }

  const JpegLayout& layout_;
  const MaskRows& mask_;
  const DecodeProgress& progress_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<JpegBand> waiting_;
  bool closed_ = false;
  std::atomic<bool> failed_{false};
  std::atomic<long> rows_{0};
  JpegStatistics totals_;
};

// Starts threads - 1 helpers on work; joins them when it ends.
class Helpers {
 public:
  Helpers(BandWork& work, int threads) : work_(work) {
    for (int i = 1; i < threads; ++i) {
      std::thread thread;
      if (!StartDecodeThread([&work] { work.Work(true); }, thread)) break;
      threads_.push_back(std::move(thread));
    }
  }
  Helpers(const Helpers&) = delete;
  Helpers& operator=(const Helpers&) = delete;
  ~Helpers() {
    // Helpers sleep until a band arrives or the work is closed, so join could wait forever without
    // this.
    work_.Close();
    for (std::thread& thread : threads_) thread.join();
  }
  size_t Count() const { return threads_.size(); }

 private:
  BandWork& work_;
  std::vector<std::thread> threads_;
};

// About three bands per thread, rounded up and held between 8 and 64 rows: 270 MCU rows on 4
// threads give 281 / 12 = 23. threads must be at least 1.
long ChosenBandRows(const JpegLayout& layout, int threads) {
  const long perThread = (layout.mcuRows + 3L * threads - 1) / (3L * threads);
  return std::min(64L, std::max(8L, perThread));
}

}  // namespace

bool DecodeInBands(const NextChunk& next, const BandSplit& split, const DecodeProgress& progress,
                   JpegStatistics& out) {
  JpegRowScanner scanner(next);
  if (!scanner.ReadHeader()) return false;
  const JpegLayout& layout = scanner.Layout();
  const long bandRows = split.bandRows > 0 ? split.bandRows : ChosenBandRows(layout, split.threads);
  BandWork work(layout, split.mask, progress);
  bool scanned = true;
  {
    // No more threads than the image has bands of bandRows: a small image is
    // decoded here alone.
    const long bands = (layout.mcuRows + bandRows - 1) / bandRows;
    Helpers helpers(work, static_cast<int>(std::min<long>(split.threads, bands)));
    // This thread scans; it decodes bands itself only when they pile up, so
    // that the bytes kept for them stay few.
    const size_t mostWaiting = 2 * std::max<size_t>(1, helpers.Count());
    std::vector<RowStart> starts(static_cast<size_t>(layout.mcuRows) + 1);
    starts[0] = scanner.Position();
    long first = 0;
    // Queues MCU rows [first, end). The row below goes along as context, so starts[end + 1] must
    // already be known unless the band is the last: rows 8 to 15 are sent as the bits from
    // starts[7] to starts[17].
    auto dispatch = [&](long end) {
      JpegBand band;
      band.firstRow = first;
      band.endRow = end;
      band.topRow = first > 0 ? first - 1 : 0;
      band.from = starts[static_cast<size_t>(band.topRow)];
      band.to = starts[static_cast<size_t>(std::min(end + 1, layout.mcuRows))];
      band.chunks = scanner.ChunksFrom(band.from.rawOffset);
      work.Add(std::move(band));
      first = end;
      // The next band's stream begins one row above first, so the bytes from there on are still
      // needed.
      scanner.Release(starts[static_cast<size_t>(first > 0 ? first - 1 : 0)].rawOffset);
      if (helpers.Count() == 0 || work.Waiting() > mostWaiting) work.Work(false);
    };
    for (long row = 0; row < layout.mcuRows && scanned; ++row) {
      scanned = scanner.ScanRow();
      if (!scanned) break;
      const size_t after = static_cast<size_t>(row) + 1;
      if (row + 1 == layout.mcuRows) {
        scanned = scanner.Finish(starts[after]);
        if (scanned) dispatch(layout.mcuRows);
      } else {
        starts[after] = scanner.Position();
        // Bands shrink towards the end, so that the last ones are short.
        const long rows = std::max(2L, std::min(bandRows, (layout.mcuRows - first) / split.threads));
        // The row just scanned is the context row below the band, so its end is now known. rows is
        // at least 2 and changes only with first, so the equality cannot be stepped over.
        if (row == first + rows) dispatch(row);
      }
    }
    work.Close();
    if (scanned) work.Work(false);
  }
  // The helpers were joined at the end of the block above, so these values are final. Each image
  // row is counted in one band, so the sum must equal the height.
  if (!scanned || work.Failed() || work.Rows() != layout.height) return false;
  out = work.Totals();
  out.ok = true;
  out.width = layout.width;
  out.height = layout.height;
  out.components = layout.components;
  return true;
}

}  // namespace minihost
