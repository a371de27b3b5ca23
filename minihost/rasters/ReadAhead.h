#pragma once
// Read-ahead for a data source read from top to bottom: the raster is read in
// chunks of whole rows, and while the caller uses one chunk the next is read on
// a thread of its own. Output does not depend on it: the same rows are
// delivered, only earlier. When no thread can be started, each chunk is read
// when it is needed.

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "host/Boundary.h"
#include "host/PixelBlock.h"

namespace minihost {

class ReadAhead {
 public:
  // Fills chunk (already sized) with the image rows [firstRow, firstRow + rows), every column.
  typedef std::function<void(long firstRow, long rows, tpxm::PixelBlock& chunk)> ChunkReader;

  ReadAhead(long width, long height, long chunkRows, int bands, int pixelType, ChunkReader reader);
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;
  ~ReadAhead();

  // Fills target (sized to the area, with bands bands) with an area of whole
  // rows that starts inside the image; rows below it repeat its last row. A
  // RowViewBlock is shown rows that lie in one chunk without a mask, valid
  // until the next Serve. False, with target untouched, for another area (the
  // caller reads it itself, under Exclusive). A read error of a chunk is
  // raised here, for the area that needs it.
  bool Serve(const tamsor::raster::GridBoundary& area, tpxm::PixelBlock& target);

  // Runs read while no chunk is being read.
  void Exclusive(const std::function<void()>& read);

 private:
  struct Chunk {
    long index = -1;
    tpxm::PixelBlock pixels;
    std::exception_ptr failure;
  };

  void Work();
  // The chunk of the given index, read now or taken from the thread.
  Chunk& Take(long index);
  void Read(Chunk& chunk, long index);

  const long width_, height_, chunkRows_, chunks_;
  const int bands_, pixelType_;
  ChunkReader reader_;
  std::unique_ptr<Chunk> current_, next_;
  std::mutex mutex_;
  std::condition_variable changed_;
  long requested_ = -1;  // the index the thread is to read into next_, -1: none
  bool reading_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace minihost
