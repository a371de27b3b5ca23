/*
 * Builds a small JPEG in memory that decodes to one band of a larger one. WriteBandStream copies
 * the header with a new height, adds a row of flat blocks when the band does not start the image,
 * then passes the band's bits through DataBytes, which removes the stuffing, and BitWriter, which
 * realigns and stuffs them anew. BandRows gives the height written here and tells the decoder
 * which rows to skip and count.
 */
#include "minihost/jpegfile/JpegBandStream.h"

#include <algorithm>
#include <cstdlib>

namespace minihost {

namespace {

// Writes bits most significant first, stuffing a zero after each 0xFF, into
// room the caller made.
class BitWriter {
 public:
  explicit BitWriter(uint8_t* out) : out_(out) {}
  // Fewer than 8 bits are pending between calls; bits already written stay above them in bits_ and
  // are cut off by the cast to a byte. count must be below 32 for the mask's shift.
  void Put(uint32_t value, int count) {
    bits_ = (bits_ << count) | (value & ((1u << count) - 1));
    count_ += count;
    while (count_ >= 8) {
      count_ -= 8;
      const uint8_t byte = static_cast<uint8_t>(bits_ >> count_);
      *out_++ = byte;
      if (byte == 0xFF) *out_++ = 0;
    }
  }
  // Pads the last byte with ones, as encoders do.
  void Flush() {
    if (count_ > 0) Put(0xFF, 8 - count_);
  }
  uint8_t* End() const { return out_; }

 private:
  uint8_t* out_;
  uint64_t bits_ = 0;
  int count_ = 0;
};

// The raw bytes of the chunks from an offset on, unstuffed as libjpeg reads
// entropy-coded data.
class DataBytes {
 public:
  DataBytes(const std::vector<ByteChunk>& chunks, int64_t offset) : chunks_(chunks) {
    while (chunk_ < chunks_.size() &&
           chunks_[chunk_].offset + static_cast<int64_t>(chunks_[chunk_].bytes->size()) <= offset)
      ++chunk_;
    if (chunk_ < chunks_.size()) at_ = static_cast<size_t>(offset - chunks_[chunk_].offset);
  }
  // FF 00 gives the data byte FF, and further FFs before the 00 are skipped. An FF followed by any
  // other value is a marker, which returns false, as does running out of chunks.
  bool Next(uint8_t& byte) {
    if (!Raw(byte)) return false;
    if (byte != 0xFF) return true;
    uint8_t next;
    do {
      if (!Raw(next)) return false;
    } while (next == 0xFF);
    return next == 0;
  }

 private:
  bool Raw(uint8_t& byte) {
    while (chunk_ < chunks_.size() && at_ == chunks_[chunk_].bytes->size()) {
      ++chunk_;
      at_ = 0;
    }
    if (chunk_ == chunks_.size()) return false;
    byte = (*chunks_[chunk_].bytes)[at_++];
    return true;
  }
  const std::vector<ByteChunk>& chunks_;
  size_t chunk_ = 0, at_ = 0;
};

int Category(int32_t value) {
  uint32_t magnitude = static_cast<uint32_t>(std::abs(value));
  int bits = 0;
  for (; magnitude != 0; magnitude >>= 1) ++bits;
  return bits;
}

// One MCU row of blocks with no AC terms whose DC values end at predictors.
bool WriteLeadingRow(const JpegLayout& layout, const std::array<int32_t, 4>& predictors, BitWriter& bits) {
  for (long mcu = 0; mcu < layout.mcusPerRow; ++mcu) {
    for (int c = 0; c < layout.components; ++c) {
      const JpegLayout::Component& component = layout.component[static_cast<size_t>(c)];
      const HuffmanTable& dc = layout.dc[static_cast<size_t>(component.dcTable)];
      const HuffmanTable& ac = layout.ac[static_cast<size_t>(component.acTable)];
      const int blocks = layout.components == 1 ? 1 : component.h * component.v;
      for (int b = 0; b < blocks; ++b) {
        // DC values are coded as differences from the component's previous block, so the first
        // block carries the whole predictor and the zeros after it hold it there to the row's end.
        const int32_t difference = mcu == 0 && b == 0 ? predictors[static_cast<size_t>(c)] : 0;
        const int category = Category(difference);
        // The codes come from the image's own tables, which may lack this category or the
        // end-of-block symbol.
        if (category > 11 || dc.codeLength[static_cast<size_t>(category)] == 0 || ac.codeLength[0] == 0)
          return false;
        bits.Put(dc.code[static_cast<size_t>(category)], dc.codeLength[static_cast<size_t>(category)]);
        if (category > 0) {
          // A negative difference is coded as JPEG asks: -5 has category 3 and becomes -5 + 8 - 1
          // = 2, the bits 010.
          const int32_t coded = difference < 0 ? difference + (1 << category) - 1 : difference;
          bits.Put(static_cast<uint32_t>(coded), category);
        }
        bits.Put(ac.code[0], ac.codeLength[0]);
      }
    }
  }
  return true;
}

}  // namespace

// With 16 rows per MCU row, firstRow 8, endRow 16 and topRow 7, the stream holds the leading row
// and MCU rows 7 to 16: height 176, discard 32, count 128. The last MCU row may reach past the
// image, hence the limits to its height.
JpegBandRows BandRows(const JpegLayout& layout, const JpegBand& band) {
  JpegBandRows rows;
  const long unit = layout.rowsPerMcuRow;
  const long leading = band.firstRow > 0 ? 1 : 0;
  const long streamEnd = std::min(band.endRow + 1, layout.mcuRows);
  rows.height = leading * unit + std::min(streamEnd * unit, layout.height) - band.topRow * unit;
  rows.discard = (leading + band.firstRow - band.topRow) * unit;
  rows.count = std::min(band.endRow * unit, layout.height) - band.firstRow * unit;
  return rows;
}

bool WriteBandStream(const JpegLayout& layout, const JpegBand& band, std::vector<uint8_t>& stream) {
  const JpegBandRows rows = BandRows(layout, band);
  // Room for the worst case: every byte written is 0xFF and stuffed; a
  // leading block takes at most 16 + 11 + 16 bits.
  const size_t dataBytes = static_cast<size_t>(band.to.dataIndex - band.from.dataIndex + 1);
  const size_t leadingBytes = static_cast<size_t>(layout.mcusPerRow) * 10 * 6;
  stream.resize(layout.header.size() + 2 * (dataBytes + leadingBytes) + 4);
  std::copy(layout.header.begin(), layout.header.end(), stream.begin());
  stream[layout.heightOffset] = static_cast<uint8_t>(rows.height >> 8);
  stream[layout.heightOffset + 1] = static_cast<uint8_t>(rows.height);
  BitWriter bits(stream.data() + layout.header.size());
  if (band.firstRow > 0 && !WriteLeadingRow(layout, band.from.predictors, bits)) return false;
  DataBytes data(band.chunks, band.from.rawOffset);
  // dataIndex counts bytes after unstuffing, so this is the number of real data bits to copy.
  int64_t left = (band.to.dataIndex * 8 + band.to.bit) - (band.from.dataIndex * 8 + band.from.bit);
  uint8_t byte = 0;
  // The top from.bit bits of the first byte belong to the row before: with bit 3 and enough left,
  // the low 5 bits are taken.
  if (band.from.bit != 0 && left > 0) {
    if (!data.Next(byte)) return false;
    const int count = static_cast<int>(std::min<int64_t>(8 - band.from.bit, left));
    bits.Put(static_cast<uint32_t>(byte) >> (8 - band.from.bit - count), count);
    left -= count;
  }
  for (; left >= 8; left -= 8) {
    if (!data.Next(byte)) return false;
    bits.Put(byte, 8);
  }
  if (left > 0) {
    if (!data.Next(byte)) return false;
    bits.Put(static_cast<uint32_t>(byte) >> (8 - left), static_cast<int>(left));
  }
  bits.Flush();
  // EOI is written past the BitWriter, which would stuff a zero after its FF; the flush has
  // completed the last data byte first.
  uint8_t* end = bits.End();
  *end++ = 0xFF;
  *end++ = 0xD9;
  stream.resize(static_cast<size_t>(end - stream.data()));
  return true;
}

}  // namespace minihost
