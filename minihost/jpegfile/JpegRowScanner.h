#pragma once
// Walks the entropy-coded data of a baseline JPEG as it arrives, without
// decoding any block, to find where each MCU row starts: its bit position in
// the file and the DC predictors at that point. A band of MCU rows can then
// be decoded on its own (JpegBandStream). Only streams a plain libjpeg decode
// reads without a warning are accepted: one scan over every component, no
// restart interval, 8-bit Huffman coding, an EOI right after the scan. Any
// other stream is declined, never guessed at.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace minihost {

// A piece of the file, shared by the scanner and the bands that need it.
struct ByteChunk {
  std::shared_ptr<const std::vector<uint8_t>> bytes;
  int64_t offset = 0;  // of bytes[0] in the file
};

// The next chunk of the file in order; false at its end.
typedef std::function<bool(ByteChunk& chunk)> NextChunk;

// One Huffman table as the scanner and the band writer use it.
struct HuffmanTable {
  bool defined = false;
  std::array<uint8_t, 17> counts{};  // codes of each length 1..16
  std::vector<uint8_t> symbols;
  // Decoding: for each length, the largest code (-1: none) and the symbol index offset.
  std::array<int32_t, 18> maxCode{};
  std::array<int32_t, 17> valueOffset{};
  // 9-bit look-ahead: code length (0: longer) and symbol.
  std::array<uint8_t, 512> lookLength{}, lookSymbol{};
  // 11-bit look-ahead of an AC table for stepping over coefficients: the
  // bits of code and value together (low byte; 0: a longer code) and how far
  // the coefficient index moves (high byte; 0: end of block).
  std::array<uint16_t, 2048> step{};
  // Encoding of a symbol, for the band's leading row: length 0 when absent.
  std::array<uint16_t, 256> code{};
  std::array<uint8_t, 256> codeLength{};
};

struct JpegLayout {
  long width = 0, height = 0;
  int components = 0;
  int maxH = 1, maxV = 1;
  struct Component {
    int h = 1, v = 1;
    int dcTable = 0, acTable = 0;
  };
  std::array<Component, 4> component{};
  std::array<HuffmanTable, 4> dc{}, ac{};
  long mcusPerRow = 0, mcuRows = 0;
  long rowsPerMcuRow = 8;
  std::vector<uint8_t> header;  // from SOI to the end of SOS
  size_t heightOffset = 0;      // of the frame height in header
};

// Where an MCU row starts.
struct RowStart {
  int64_t rawOffset = 0;  // file offset of the byte holding its first bit
  int64_t dataIndex = 0;  // index of that byte in the unstuffed entropy data
  int bit = 0;            // its first bit within that byte, 0 = most significant
  std::array<int32_t, 4> predictors{};
};

class JpegRowScanner {
 public:
  explicit JpegRowScanner(NextChunk next) : next_(std::move(next)) {}

  // Reads the header. False when the stream is declined (or ends).
  bool ReadHeader();
  const JpegLayout& Layout() const { return layout_; }

  // Where the next MCU row starts (waits for its first bytes).
  RowStart Position();
  // Steps over the next MCU row. After the last row, Finish gives where the
  // scan ends and checks that only padding and EOI follow.
  bool ScanRow();
  bool Finish(RowStart& end);

  // The chunks from offset on that the scanner holds now.
  std::vector<ByteChunk> ChunksFrom(int64_t offset) const;
  // Chunks ending before offset are no longer needed by the scanner's caller.
  void Release(int64_t offset);

 private:
  bool NextChunkIn();
  bool RawByte(uint8_t& byte);
  bool Bytes(uint8_t* out, size_t count);
  bool Segment(std::vector<uint8_t>& body);
  bool DefineHuffman(const std::vector<uint8_t>& body);
  bool Frame(const std::vector<uint8_t>& body);
  bool Scan(const std::vector<uint8_t>& body);
  void Fill();
  bool Decode(const HuffmanTable& table, int& symbol);
  bool Skip(int count);
  bool Receive(int count, int32_t& value);
  bool Block(int component);
  RowStart Here() const;
  // The file offset of the next raw byte.
  int64_t RawNext() const { return chunks_.empty() ? 0 : chunks_[chunk_].offset + (at_ - begin_); }

  NextChunk next_;
  std::vector<ByteChunk> chunks_;
  size_t chunk_ = 0;  // the chunk being read, from begin_ to end_; at_ is next
  const uint8_t* begin_ = nullptr;
  const uint8_t* at_ = nullptr;
  const uint8_t* end_ = nullptr;
  bool ended_ = false;
  JpegLayout layout_;
  // Entropy-coded bits, most significant first.
  uint64_t bits_ = 0;
  int count_ = 0;
  int64_t dataBytes_ = 0;
  // Runs of data bytes that are their raw bytes too (no stuffing inside),
  // the last ones read: enough to find the file offset of any buffered bit.
  struct Run {
    int64_t dataIndex = 0, rawOffset = 0;
  };
  std::array<Run, 16> runs_{};
  uint32_t runCount_ = 0;
  bool marker_ = false;
  uint8_t markerCode_ = 0;
  std::array<int32_t, 4> predictors_{};
  long row_ = 0;
};

}  // namespace minihost
