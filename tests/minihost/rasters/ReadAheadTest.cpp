// Read-ahead delivers exactly the rows a direct read would, for any area of
// whole rows, raises a chunk's read error for the area that needs it, and
// reads on a thread that blocks the signals that end a save.

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "host/GriddedDataSource.h"
#include "minihost/rasters/ReadAhead.h"
#include "minihost/rasters/RowViewBlock.h"

namespace {

const long kWidth = 9, kHeight = 50, kChunkRows = 7;

uint8_t Value(int band, long x, long y) { return static_cast<uint8_t>(band * 90 + y * 3 + x); }

// Fills a chunk as a data source would; the mask marks pixels with x == y invalid.
struct Source {
  std::atomic<int> reads{0};
  long failingRow = -1;
  void operator()(long firstRow, long rows, tpxm::PixelBlock& chunk) {
    ++reads;
    if (failingRow >= firstRow && failingRow < firstRow + rows) throw std::runtime_error("bad strip");
    std::vector<unsigned char*> bands = chunk.GetBandBuffers();
    unsigned char* mask = chunk.MaskBuffer().Data();
    for (long r = 0; r < rows; ++r)
      for (long x = 0; x < kWidth; ++x) {
        for (int b = 0; b < 2; ++b) bands[b][r * kWidth + x] = Value(b, x, firstRow + r);
        mask[r * kWidth + x] = x == firstRow + r ? 0 : 255;
      }
  }
};

void ExpectRows(tpxm::PixelBlock& block, long firstRow) {
  std::vector<unsigned char*> bands = block.GetBandBuffers();
  tpxm::PixelBlock mask;
  block.GetMask(&mask);
  for (long r = 0; r < block.GetRowCount(); ++r) {
    const long y = std::min(firstRow + r, kHeight - 1);
    for (long x = 0; x < kWidth; ++x) {
      for (int b = 0; b < 2; ++b) ASSERT_EQ(bands[b][r * kWidth + x], Value(b, x, y)) << firstRow << " " << r;
      ASSERT_EQ(mask.GetBandBuffers()[0][r * kWidth + x], x == y ? 0 : 255) << firstRow << " " << r;
    }
  }
}

tamsor::raster::GridBoundary Rows(long first, long count) {
  return tamsor::raster::GridBoundary(0, first, kWidth - 1, first + count - 1, nullptr);
}

TEST(ReadAhead, DeliversTheRowsOfEveryAreaInOrderOrNot) {
  Source source;
  minihost::ReadAhead ahead(kWidth, kHeight, kChunkRows, 2, tgrid::PixelTypeU8, std::ref(source));
  tpxm::PixelBlock block(kWidth, 16, 2, tgrid::PixelTypeU8);
  // Top to bottom in areas of 16 rows that straddle chunks; the last reaches past the image.
  for (long first = 0; first < kHeight; first += 16) {
    ASSERT_TRUE(ahead.Serve(Rows(first, 16), block));
    ExpectRows(block, first);
  }
  EXPECT_EQ(source.reads.load(), (kHeight + kChunkRows - 1) / kChunkRows);
  // Back to the top, and an area of one row.
  ASSERT_TRUE(ahead.Serve(Rows(0, 16), block));
  ExpectRows(block, 0);
  tpxm::PixelBlock one(kWidth, 1, 2, tgrid::PixelTypeU8);
  ASSERT_TRUE(ahead.Serve(Rows(33, 1), one));
  ExpectRows(one, 33);
  // Not whole rows: left to the caller.
  tpxm::PixelBlock narrow(kWidth - 1, 4, 2, tgrid::PixelTypeU8);
  EXPECT_FALSE(ahead.Serve(tamsor::raster::GridBoundary(1, 0, kWidth - 1, 3, nullptr), narrow));
}

// A RowViewBlock is shown rows that lie in one chunk without a mask, where the
// chunk holds them; rows across two chunks, or of a chunk with a mask, are
// copied into its own buffers. Either way it holds the rows a read would.
TEST(ReadAhead, ShowsAViewBlockTheRowsOfOneChunk) {
  const auto unmasked = [](long firstRow, long rows, tpxm::PixelBlock& chunk) {
    std::vector<unsigned char*> bands = chunk.GetBandBuffers();
    for (long r = 0; r < rows; ++r)
      for (long x = 0; x < kWidth; ++x)
        for (int b = 0; b < 2; ++b) bands[b][r * kWidth + x] = Value(b, x, firstRow + r);
  };
  minihost::ReadAhead ahead(kWidth, kHeight, kChunkRows, 2, tgrid::PixelTypeU8, unmasked);
  minihost::RowViewBlock block(kWidth, 3, 2, tgrid::PixelTypeU8);
  unsigned char* const own = block.tpxm::PixelBlock::GetBandBuffers()[0];
  // Rows 0-2 and 3-5 lie in chunk 0, 6-8 cross into chunk 1, 9-11 lie in it.
  for (long first : {0L, 3L, 6L, 9L}) {
    ASSERT_TRUE(ahead.Serve(Rows(first, 3), block));
    const bool shown = first != 6;
    EXPECT_EQ(block.GetBandBuffers()[0] != own, shown) << first;
    for (long r = 0; r < 3; ++r)
      for (long x = 0; x < kWidth; ++x)
        for (int b = 0; b < 2; ++b)
          ASSERT_EQ(block.GetBandBuffers()[b][r * kWidth + x], Value(b, x, first + r));
    tpxm::PixelBlock mask;
    block.GetMask(&mask);
    EXPECT_EQ(mask.GetBandBuffers()[0][0], 255);
  }
  Source masked;
  minihost::ReadAhead withMask(kWidth, kHeight, kChunkRows, 2, tgrid::PixelTypeU8, std::ref(masked));
  ASSERT_TRUE(withMask.Serve(Rows(0, 3), block));
  EXPECT_EQ(block.GetBandBuffers()[0], own);
  ExpectRows(block, 0);
}

TEST(ReadAhead, AChunkThatFailsRaisesForTheAreaThatNeedsIt) {
  Source source;
  source.failingRow = 30;  // chunk 4, rows 28 to 34
  minihost::ReadAhead ahead(kWidth, kHeight, kChunkRows, 2, tgrid::PixelTypeU8, std::ref(source));
  tpxm::PixelBlock block(kWidth, 8, 2, tgrid::PixelTypeU8);
  for (long first = 0; first < 24; first += 8) {
    ASSERT_TRUE(ahead.Serve(Rows(first, 8), block));
    ExpectRows(block, first);
  }
  EXPECT_THROW(ahead.Serve(Rows(24, 8), block), std::runtime_error);
  // Asked again, the chunk is read again.
  EXPECT_THROW(ahead.Serve(Rows(24, 8), block), std::runtime_error);
  source.failingRow = -1;
  ASSERT_TRUE(ahead.Serve(Rows(24, 8), block));
  ExpectRows(block, 24);
}

// The read-ahead thread blocks the signals that end a save, so that they are
// handled on the caller's thread, never in the middle of a worker's read.
TEST(ReadAhead, ItsThreadBlocksTheTerminatingSignals) {
  const pthread_t caller = pthread_self();
  std::atomic<int> workerReads{0}, unblocked{0};
  auto reader = [&](long firstRow, long rows, tpxm::PixelBlock& chunk) {
    Source().operator()(firstRow, rows, chunk);
    if (pthread_equal(pthread_self(), caller)) return;
    ++workerReads;
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) unblocked += sigismember(&mask, signal) ? 0 : 1;
  };
  {
    minihost::ReadAhead ahead(kWidth, kHeight, kChunkRows, 2, tgrid::PixelTypeU8, reader);
    tpxm::PixelBlock block(kWidth, kChunkRows, 2, tgrid::PixelTypeU8);
    for (long first = 0; first < kHeight; first += kChunkRows)
      ASSERT_TRUE(ahead.Serve(Rows(first, kChunkRows), block));
  }
  EXPECT_GT(workerReads.load(), 0);
  EXPECT_EQ(unblocked.load(), 0);
}

}  // namespace
