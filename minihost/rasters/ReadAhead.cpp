#include "minihost/rasters/ReadAhead.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <vector>

#include "host/GriddedDataSource.h"
#include "minihost/base/WorkerThreads.h"
#include "minihost/rasters/RowViewBlock.h"

namespace minihost {

ReadAhead::ReadAhead(long width, long height, long chunkRows, int bands, int pixelType, ChunkReader reader)
    : width_(width),
      height_(height),
      chunkRows_(std::max(1L, chunkRows)),
      chunks_((height + chunkRows_ - 1) / chunkRows_),
      bands_(bands),
      pixelType_(pixelType),
      reader_(std::move(reader)),
      current_(new Chunk),
      next_(new Chunk) {
  // Without a thread of its own every chunk is read when it is taken.
  try {
    thread_ = StartWorkerThread([this] { Work(); });
  } catch (const std::system_error&) {
  }
}

ReadAhead::~ReadAhead() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    changed_.notify_all();
  }
  thread_.join();
}

void ReadAhead::Read(Chunk& chunk, long index) {
  chunk.index = index;
  chunk.failure = nullptr;
  const long firstRow = index * chunkRows_;
  const long rows = std::min(chunkRows_, height_ - firstRow);
  try {
    if (chunk.pixels.GetColumnCount() != width_ || chunk.pixels.GetRowCount() != rows) {
      chunk.pixels.Resize(width_, rows, bands_, pixelType_);
    }
    reader_(firstRow, rows, chunk.pixels);
  } catch (...) {
    chunk.failure = std::current_exception();
  }
}

void ReadAhead::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || requested_ >= 0; });
    if (stopping_) return;
    const long index = requested_;
    requested_ = -1;
    reading_ = true;
    lock.unlock();
    Read(*next_, index);
    lock.lock();
    reading_ = false;
    changed_.notify_all();
  }
}

ReadAhead::Chunk& ReadAhead::Take(long index) {
  if (current_->index == index) return *current_;
  if (!thread_.joinable()) {
    Read(*current_, index);
    return *current_;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !reading_ && requested_ < 0; });
  std::swap(current_, next_);
  if (current_->index != index) {
    // Not the chunk read ahead: read it here (the thread is idle).
    Read(*current_, index);
  }
  if (index + 1 < chunks_) {
    requested_ = index + 1;
    changed_.notify_all();
  }
  return *current_;
}

bool ReadAhead::Serve(const tamsor::raster::GridBoundary& area, tpxm::PixelBlock& target) {
  const long rows = area.LastRow() - area.FirstRow() + 1;
  if (area.FirstColumn() != 0 || area.LastColumn() != width_ - 1 || area.FirstRow() < 0 ||
      area.FirstRow() >= height_ || rows <= 0 || target.GetColumnCount() != width_ ||
      target.GetRowCount() != rows || target.BandCount() != bands_ || target.PixelType() != pixelType_) {
    return false;
  }
  const size_t rowBytes =
      static_cast<size_t>(width_) * static_cast<size_t>(tgrid::BytesPerSample(pixelType_));
  // Rows that lie in one chunk without a mask are shown where the chunk holds
  // them: the chunk's buffers are read into again only after the reader has
  // asked for rows of the chunk after it.
  if (auto* view = dynamic_cast<RowViewBlock*>(&target)) {
    view->Show({});
    if (area.LastRow() < height_) {
      Chunk& chunk = Take(area.FirstRow() / chunkRows_);
      const long inChunk = area.FirstRow() - chunk.index * chunkRows_;
      if (!chunk.failure && !chunk.pixels.HasMask() && inChunk + rows <= chunk.pixels.GetRowCount()) {
        std::vector<unsigned char*> shown = chunk.pixels.GetBandBuffers();
        for (unsigned char*& band : shown) band += static_cast<size_t>(inChunk) * rowBytes;
        view->Show(std::move(shown));
        target.ClearMask();
        return true;
      }
    }
  }
  std::vector<unsigned char*> targets = target.GetBandBuffers();
  unsigned char* targetMask = nullptr;
  long row = 0;
  while (row < rows) {
    const long imageRow = std::min(area.FirstRow() + row, height_ - 1);
    Chunk& chunk = Take(imageRow / chunkRows_);
    if (chunk.failure) {
      const std::exception_ptr failure = chunk.failure;
      chunk.index = -1;
      std::rethrow_exception(failure);
    }
    const long inChunk = imageRow - chunk.index * chunkRows_;
    // Rows below the image repeat the last one, one at a time; others go in runs.
    const long count =
        area.FirstRow() + row < height_ ? std::min(rows - row, chunk.pixels.GetRowCount() - inChunk) : 1;
    std::vector<unsigned char*> sources = chunk.pixels.GetBandBuffers();
    for (int band = 0; band < bands_; ++band) {
      std::memcpy(targets[band] + row * rowBytes, sources[band] + inChunk * rowBytes, count * rowBytes);
    }
    if (chunk.pixels.HasMask()) {
      if (targetMask == nullptr) {
        // The rows before came from chunks without a mask: all valid.
        targetMask = target.MaskBuffer().Data();
        std::memset(targetMask, 255, static_cast<size_t>(row * width_));
      }
      std::memcpy(targetMask + row * width_, chunk.pixels.MaskBuffer().Data() + inChunk * width_,
                  static_cast<size_t>(count * width_));
    } else if (targetMask != nullptr) {
      std::memset(targetMask + row * width_, 255, static_cast<size_t>(count * width_));
    }
    row += count;
  }
  if (targetMask == nullptr) target.ClearMask();
  return true;
}

void ReadAhead::Exclusive(const std::function<void()>& read) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !reading_ && requested_ < 0; });
  read();
}

}  // namespace minihost
