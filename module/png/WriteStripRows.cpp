#include "png/WriteStripRows.h"

#include <boost/make_shared.hpp>
#include <string>
#include <vector>

#include "png/PngCall.h"
#include "png/PngWriteError.h"
#include "png/RowFilterChoice.h"

namespace UIC {

namespace {

// The band buffers of one block, bands in order and its mask last, fetched
// once per strip. The mask block lives as long as its buffer is read.
struct BlockSamples {
  boost::shared_ptr<tpxm::PixelBlock> maskBlock;
  std::vector<boost::shared_ptr<tpxm::BandBuffer>> buffers;
  long columns = 0;
};

boost::shared_ptr<tpxm::BandBuffer> CheckedBuffer(boost::shared_ptr<tpxm::BandBuffer> buffer) {
  if (!buffer) throw PngWriteError("pixel block without the expected band buffer");
  return buffer;
}

BlockSamples FetchSamples(const boost::shared_ptr<tpxm::IPixelBlock>& block, int bands, long rows) {
  boost::shared_ptr<tpxm::PixelBlock> pixels = boost::dynamic_pointer_cast<tpxm::PixelBlock>(block);
  if (!pixels) throw PngWriteError("pixel block of an unknown kind");
  if (pixels->GetRowCount() != rows) throw PngWriteError("the blocks of a strip differ in row count");
  BlockSamples samples;
  for (int b = 0; b < bands; ++b) samples.buffers.push_back(CheckedBuffer(pixels->GetBandBuffer(b, 1)));
  samples.maskBlock = boost::make_shared<tpxm::PixelBlock>();
  pixels->GetMask(samples.maskBlock.get());
  samples.buffers.push_back(CheckedBuffer(samples.maskBlock->GetBandBuffer(0, 1)));
  samples.columns = samples.buffers.front()->GetColumnCount();
  for (const boost::shared_ptr<tpxm::BandBuffer>& buffer : samples.buffers) {
    if (buffer->GetColumnCount() != samples.columns || buffer->GetRowCount() < rows) {
      throw PngWriteError("band buffers of a block differ in size");
    }
  }
  return samples;
}

// Appends one row of a block: (grey, alpha) or (red, green, blue, alpha) per pixel.
unsigned char* InterleaveRow(const BlockSamples& samples, long row, unsigned char* out) {
  const long n = samples.columns;
  if (samples.buffers.size() == 2) {
    const unsigned char* grey = samples.buffers[0]->GetRowPointer(row);
    const unsigned char* alpha = samples.buffers[1]->GetRowPointer(row);
    for (long i = 0; i < n; ++i) {
      out[0] = grey[i];
      out[1] = alpha[i];
      out += 2;
    }
  } else {
    const unsigned char* red = samples.buffers[0]->GetRowPointer(row);
    const unsigned char* green = samples.buffers[1]->GetRowPointer(row);
    const unsigned char* blue = samples.buffers[2]->GetRowPointer(row);
    const unsigned char* alpha = samples.buffers[3]->GetRowPointer(row);
    for (long i = 0; i < n; ++i) {
      out[0] = red[i];
      out[1] = green[i];
      out[2] = blue[i];
      out[3] = alpha[i];
      out += 4;
    }
  }
  return out;
}

}  // namespace

void WriteStripRows(CPNGEncoderState& state,
                    const tamsor::raster::CreatableGridCoverageFormatTSTK::BlockRow& blocks, long) {
  if (blocks.empty()) return;
  if (state.png == nullptr || !state.rowBuffer || (state.channels != 2 && state.channels != 4)) {
    throw PngWriteError("no image is being written");
  }
  const long rows = blocks.back()->GetRowCount();
  if (rows < 0 || static_cast<unsigned long>(rows) > state.height - state.rowsWritten) {
    throw PngWriteError("strip rows beyond the image height");
  }

  // Every block is measured before any byte goes into the row, so a strip
  // wider than the image never writes past the row buffer.
  std::vector<BlockSamples> strip;
  strip.reserve(blocks.size());
  unsigned long columns = 0;
  for (const boost::shared_ptr<tpxm::IPixelBlock>& block : blocks) {
    strip.push_back(FetchSamples(block, state.channels - 1, rows));
    const long blockColumns = strip.back().columns;
    if (blockColumns < 0 || static_cast<unsigned long>(blockColumns) > state.width - columns) {
      throw PngWriteError("strip wider than the image: " + std::to_string(columns + blockColumns) +
                          " columns, image width " + std::to_string(state.width));
    }
    columns += static_cast<unsigned long>(blockColumns);
  }
  if (columns != state.width) {
    throw PngWriteError("strip narrower than the image: " + std::to_string(columns) +
                        " columns, image width " + std::to_string(state.width));
  }

  const bool choosePerRow = state.rowFilterChoice != 0 && state.previousRow;
  for (long r = 0; r < rows; ++r) {
    unsigned char* row = state.rowBuffer.get();
    unsigned char* out = row;
    for (const BlockSamples& samples : strip) out = InterleaveRow(samples, r, out);
    // libpng chooses the filter of the first row itself: the buffers of every
    // filter of the mask are set up with that row, so any one of them may be
    // named for the rows that follow.
    if (choosePerRow && state.rowsWritten > 0) {
      const RowFilterSums sums =
          SumRowFilters(row, state.previousRow.get(), state.rowBytes, static_cast<size_t>(state.channels));
      if (!PngCall(state.png, png_set_filter, PNG_FILTER_TYPE_BASE,
                   ChooseRowFilter(sums, state.rowFilterChoice))) {
        throw PngWriteError("libpng refused the row filter");
      }
    }
    if (!PngCall(state.png, png_write_row, static_cast<png_const_bytep>(row))) {
      throw PngWriteError("libpng failed to write a row");
    }
    if (choosePerRow) state.rowBuffer.swap(state.previousRow);
    ++state.rowsWritten;
  }
}

}  // namespace UIC
