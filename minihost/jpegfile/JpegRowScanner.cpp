/*
 * Walks the Huffman-coded data of a sequential JPEG without computing a pixel, to learn where MCU
 * rows begin: byte, bit and DC predictors. ReadHeader must run first, since it fills layout_, on
 * which the rest relies; ScanRow then passes one row per call, Position tells where the next
 * begins, and Finish accepts the stream only after the last row. Bytes flow from the chunks
 * through RawByte and Fill into the bit buffer, from which Block takes its codes. Chunks stay held
 * until Release, so that ChunksFrom can hand them on.
 */
#include "minihost/jpegfile/JpegRowScanner.h"

#include <algorithm>
#include <cstring>

namespace minihost {

namespace {

// libjpeg's limit on the blocks of one MCU.
constexpr int kMaxBlocksInMcu = 10;

// Derives the canonical codes from counts and symbols, then the tables that read them; false when
// the lengths describe no valid code.
bool BuildTable(HuffmanTable& table, bool dc) {
  int codes[256];
  int lengths[256];
  int count = 0;
  for (int length = 1; length <= 16; ++length) {
    if (count + table.counts[length] > 256) return false;
    for (int i = 0; i < table.counts[length]; ++i) lengths[count++] = length;
  }
  if (static_cast<size_t>(count) != table.symbols.size()) return false;
  int code = 0, length = count > 0 ? lengths[0] : 0;
  for (int p = 0; p < count;) {
    while (p < count && lengths[p] == length) codes[p++] = code++;
    // The all-ones code of a length must stay free: three codes of length 2 leave code at 3 and
    // pass, four leave it at 4 and fail.
    if (code >= (1 << length)) return false;
    code <<= 1;
    ++length;
  }
  table.lookLength.fill(0);
  table.step.fill(0);
  table.codeLength.fill(0);
  for (int p = 0, bits = 1; bits <= 16; ++bits) {
    const size_t at = static_cast<size_t>(bits);
    if (table.counts[at] == 0) {
      // No code is negative, so this length never matches in Decode.
      table.maxCode[at] = -1;
      continue;
    }
    // Adding a code of this length gives the index of its symbol, as codes of one length are
    // consecutive.
    table.valueOffset[at] = p - codes[p];
    p += table.counts[at];
    table.maxCode[at] = codes[p - 1];
  }
  table.maxCode[17] = 0xFFFFF;
  for (int p = 0; p < count; ++p) {
    const uint8_t symbol = table.symbols[static_cast<size_t>(p)];
    if (dc && symbol > 15) return false;
    table.code[symbol] = static_cast<uint16_t>(codes[p]);
    table.codeLength[symbol] = static_cast<uint8_t>(lengths[p]);
    if (!dc && lengths[p] <= 11) {
      // One step covers code and value bits together. Symbol 0x23 under a 4-bit code gives 4 + 3 =
      // 7 bits and an advance of 3, two zeros and the coefficient; 0xF0 advances 16, and any other
      // symbol of size 0 ends the block with 0.
      const int run = symbol >> 4, size = symbol & 15;
      const int advance = size != 0 ? run + 1 : run == 15 ? 16 : 0;
      const int spread = 11 - lengths[p];
      for (int low = 0; low < (1 << spread); ++low) {
        const size_t index = static_cast<size_t>((codes[p] << spread) | low);
        table.step[index] = static_cast<uint16_t>((lengths[p] + size) | advance << 8);
      }
    }
    if (lengths[p] <= 9) {
      const int spread = 9 - lengths[p];
      for (int low = 0; low < (1 << spread); ++low) {
        const int index = (codes[p] << spread) | low;
        table.lookLength[static_cast<size_t>(index)] = static_cast<uint8_t>(lengths[p]);
        table.lookSymbol[static_cast<size_t>(index)] = symbol;
      }
    }
  }
  table.defined = true;
  return true;
}

}  // namespace

// Moves to the next non-empty chunk, fetching it when needed.
bool JpegRowScanner::NextChunkIn() {
  for (;;) {
    if (!chunks_.empty() && chunk_ + 1 < chunks_.size()) {
      ++chunk_;
    } else {
      ByteChunk chunk;
      const int64_t expected = RawNext();
      // Offsets must run on without a gap; a chunk that starts elsewhere ends the stream for good,
      // as ended_ stops later calls of next_.
      if (ended_ || !next_(chunk) || chunk.offset != expected) {
        ended_ = true;
        return false;
      }
      chunks_.push_back(std::move(chunk));
      chunk_ = chunks_.size() - 1;
    }
    begin_ = at_ = chunks_[chunk_].bytes->data();
    end_ = begin_ + chunks_[chunk_].bytes->size();
    if (at_ != end_) return true;
  }
}

inline bool JpegRowScanner::RawByte(uint8_t& byte) {
  if (at_ == end_ && !NextChunkIn()) return false;
  byte = *at_++;
  return true;
}

bool JpegRowScanner::Bytes(uint8_t* out, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (!RawByte(out[i])) return false;
    layout_.header.push_back(out[i]);
  }
  return true;
}

bool JpegRowScanner::Segment(std::vector<uint8_t>& body) {
  uint8_t length[2];
  if (!Bytes(length, 2)) return false;
  const size_t size = static_cast<size_t>(length[0] << 8 | length[1]);
  if (size < 2) return false;
  body.resize(size - 2);
  return Bytes(body.data(), body.size());
}

bool JpegRowScanner::DefineHuffman(const std::vector<uint8_t>& body) {
  size_t at = 0;
  while (at < body.size()) {
    const int kind = body[at] >> 4, index = body[at] & 15;
    if (kind > 1 || index > 3 || at + 17 > body.size()) return false;
    HuffmanTable table;
    size_t total = 0;
    for (int length = 1; length <= 16; ++length) {
      table.counts[static_cast<size_t>(length)] = body[at + static_cast<size_t>(length)];
      total += body[at + static_cast<size_t>(length)];
    }
    at += 17;
    if (total > 256 || at + total > body.size()) return false;
    table.symbols.assign(body.begin() + static_cast<long>(at), body.begin() + static_cast<long>(at + total));
    at += total;
    if (!BuildTable(table, kind == 0)) return false;
    (kind == 0 ? layout_.dc : layout_.ac)[static_cast<size_t>(index)] = std::move(table);
  }
  return true;
}

bool JpegRowScanner::Frame(const std::vector<uint8_t>& body) {
  if (body.size() < 6 || body[0] != 8) return false;
  layout_.height = body[1] << 8 | body[2];
  layout_.width = body[3] << 8 | body[4];
  layout_.components = body[5];
  // Index in header of the height's high byte, right only while body is the last thing read: with
  // SOI, marker and length before it, a 15-byte body ends at 21, and 21 - 15 + 1 = 7.
  layout_.heightOffset = layout_.header.size() - body.size() + 1;
  const int n = layout_.components;
  if (layout_.width == 0 || layout_.height == 0 || (n != 1 && n != 3) ||
      body.size() != 6 + 3 * static_cast<size_t>(n)) {
    return false;
  }
  int blocks = 0;
  for (int c = 0; c < n; ++c) {
    JpegLayout::Component& component = layout_.component[static_cast<size_t>(c)];
    component.h = body[7 + 3 * c] >> 4;
    component.v = body[7 + 3 * c] & 15;
    if (component.h < 1 || component.h > 4 || component.v < 1 || component.v > 4) return false;
    layout_.maxH = std::max(layout_.maxH, component.h);
    layout_.maxV = std::max(layout_.maxV, component.v);
    blocks += component.h * component.v;
  }
  if (n == 1) {
    // A single component is coded block by block, whatever its sampling.
    if (layout_.maxH != 1 || layout_.maxV != 1) return false;
  } else if (blocks > kMaxBlocksInMcu) {
    return false;
  }
  const long mcuWidth = 8L * layout_.maxH;
  layout_.rowsPerMcuRow = 8L * layout_.maxV;
  layout_.mcusPerRow = (layout_.width + mcuWidth - 1) / mcuWidth;
  // Rounded up, so a partial last row counts: with maxV 2, a height of 1000 gives 1015 / 16 = 63
  // rows.
  layout_.mcuRows = (layout_.height + layout_.rowsPerMcuRow - 1) / layout_.rowsPerMcuRow;
  return true;
}

bool JpegRowScanner::Scan(const std::vector<uint8_t>& body) {
  const int n = layout_.components;
  if (n == 0 || body.size() != 4 + 2 * static_cast<size_t>(n) || body[0] != n) return false;
  for (int c = 0; c < n; ++c) {
    JpegLayout::Component& component = layout_.component[static_cast<size_t>(c)];
    component.dcTable = body[2 + 2 * c] >> 4;
    component.acTable = body[2 + 2 * c] & 15;
    if (component.dcTable > 3 || component.acTable > 3 ||
        !layout_.dc[static_cast<size_t>(component.dcTable)].defined ||
        !layout_.ac[static_cast<size_t>(component.acTable)].defined) {
      return false;
    }
  }
  const size_t tail = 1 + 2 * static_cast<size_t>(n);
  // Coefficients 0 to 63 at full precision: this one scan then carries the whole image, and one
  // pass finds the rows.
  return body[tail] == 0 && body[tail + 1] == 63 && body[tail + 2] == 0;
}

bool JpegRowScanner::ReadHeader() {
  uint8_t start[2];
  if (!Bytes(start, 2) || start[0] != 0xFF || start[1] != 0xD8) return false;
  // Component ids as the frame gave them, for the scan to match in order.
  std::vector<uint8_t> ids;
  std::vector<uint8_t> body;
  for (;;) {
    uint8_t byte;
    if (!Bytes(&byte, 1) || byte != 0xFF) return false;
    do {
      if (!Bytes(&byte, 1)) return false;
    } while (byte == 0xFF);
    switch (byte) {
      case 0xC0:
      case 0xC1:
        if (layout_.components != 0 || !Segment(body) || !Frame(body)) return false;
        for (int c = 0; c < layout_.components; ++c) ids.push_back(body[6 + 3 * static_cast<size_t>(c)]);
        break;
      case 0xC4:
        if (!Segment(body) || !DefineHuffman(body)) return false;
        break;
      case 0xDD:
        // A restart interval other than 0 is refused, as Fill would take the first restart marker
        // for the end of the data.
        if (!Segment(body) || body.size() != 2 || body[0] != 0 || body[1] != 0) return false;
        break;
      case 0xDA:
        if (!Segment(body) || !Scan(body)) return false;
        for (size_t c = 0; c < ids.size(); ++c) {
          if (body[1 + 2 * c] != ids[c]) return false;
        }
        return true;
      case 0xDB:
      case 0xFE:
        if (!Segment(body)) return false;
        break;
      default:
        if (byte < 0xE0 || byte > 0xEF || !Segment(body)) return false;
        break;
    }
  }
}

// Tops the buffer up to at least 57 bits unless a marker or the end comes first; unread bits sit
// at the top of bits_, with zeros below.
inline void JpegRowScanner::Fill() {
  while (count_ <= 56 && !marker_) {
    // Eight bytes with no 0xFF among them: as many as fit, at once.
    if (end_ - at_ >= 8) {
      uint64_t word;
      std::memcpy(&word, at_, sizeof word);
      word = __builtin_bswap64(word);
      const uint64_t inverse = ~word;
      // Non-zero when a byte of inverse is 0, which is a 0xFF in word.
      if (((inverse - 0x0101010101010101u) & ~inverse & 0x8080808080808080u) == 0) {
        // With count_ at 20, take is 5: the word's top 40 bits land right below the 20 held, and
        // count_ becomes 60.
        const int take = (64 - count_) >> 3;
        const int64_t offset = RawNext();
        // A run maps data bytes to file offsets, which drift apart with each stuffed zero. Sixteen
        // suffice: each run adds at least one byte and the buffer holds at most eight.
        runs_[runCount_++ & 15] = {dataBytes_, offset};
        bits_ |= (word >> (64 - 8 * take)) << (64 - count_ - 8 * take);
        count_ += 8 * take;
        dataBytes_ += take;
        at_ += take;
        continue;
      }
    }
    const int64_t offset = RawNext();
    uint8_t byte;
    if (!RawByte(byte)) {
      marker_ = true;
      markerCode_ = 0;
      return;
    }
    if (byte == 0xFF) {
      uint8_t next;
      do {
        if (!RawByte(next)) {
          marker_ = true;
          markerCode_ = 0;
          return;
        }
      } while (next == 0xFF);
      // 0xFF 0x00 is the data byte 0xFF: the zero is dropped, and the run keeps the offset of the
      // 0xFF.
      if (next != 0) {
        marker_ = true;
        markerCode_ = next;
        return;
      }
    }
    runs_[runCount_++ & 15] = {dataBytes_, offset};
    bits_ |= static_cast<uint64_t>(byte) << (56 - count_);
    count_ += 8;
    ++dataBytes_;
  }
}

inline bool JpegRowScanner::Decode(const HuffmanTable& table, int& symbol) {
  if (count_ < 16) Fill();
  const size_t look = static_cast<size_t>(bits_ >> 55);
  int length = table.lookLength[look];
  if (length != 0) {
    symbol = table.lookSymbol[look];
  } else {
    for (length = 10;; ++length) {
      if (length > 16) return false;
      const int32_t code = static_cast<int32_t>(bits_ >> (64 - length));
      if (code <= table.maxCode[static_cast<size_t>(length)]) {
        symbol = table.symbols[static_cast<size_t>(table.valueOffset[static_cast<size_t>(length)] + code)];
        break;
      }
    }
  }
  // Bits past a marker or the end are not data: libjpeg would warn.
  if (length > count_) return false;
  bits_ <<= length;
  count_ -= length;
  return true;
}

inline bool JpegRowScanner::Skip(int count) {
  if (count == 0) return true;
  if (count_ < count) Fill();
  if (count_ < count) return false;
  bits_ <<= count;
  count_ -= count;
  return true;
}

// count must be at least 1, as a shift by 64 is undefined; Block does not call it for symbol 0.
inline bool JpegRowScanner::Receive(int count, int32_t& value) {
  if (count_ < count) Fill();
  if (count_ < count) return false;
  const int32_t raw = static_cast<int32_t>(bits_ >> (64 - count));
  // A leading 0 bit marks a negative value: of 3 bits, 101 is 5 and 010 is 2 - 8 + 1 = -5.
  value = raw < (1 << (count - 1)) ? raw - (1 << count) + 1 : raw;
  bits_ <<= count;
  count_ -= count;
  return true;
}

// Passes one block: the DC difference is added up because a row start needs the predictor, while
// AC values are only skipped.
inline bool JpegRowScanner::Block(int c) {
  const JpegLayout::Component& component = layout_.component[static_cast<size_t>(c)];
  int symbol = 0;
  if (!Decode(layout_.dc[static_cast<size_t>(component.dcTable)], symbol)) return false;
  if (symbol != 0) {
    int32_t difference = 0;
    if (!Receive(symbol, difference)) return false;
    // libjpeg's predictor is a plain int that wraps on hostile streams.
    predictors_[static_cast<size_t>(c)] = static_cast<int32_t>(
        static_cast<uint32_t>(predictors_[static_cast<size_t>(c)]) + static_cast<uint32_t>(difference));
  }
  const HuffmanTable& ac = layout_.ac[static_cast<size_t>(component.acTable)];
  // The bit buffer in registers for the coefficient loop.
  uint64_t bits = bits_;
  int count = count_;
  for (int k = 1; k < 64;) {
    // The longest step takes 11 + 15 = 26 bits, so 32 cover it; Fill works on the members, hence
    // the copy out and back.
    if (count < 32) {
      bits_ = bits;
      count_ = count;
      Fill();
      bits = bits_;
      count = count_;
    }
    const unsigned step = ac.step[static_cast<size_t>(bits >> 53)];
    const int length = static_cast<int>(step & 0xFF);
    int advance;
    // Codes over 11 bits, and steps that want more bits than are left, go through Decode and Skip,
    // which refuse to run past the data.
    if (length != 0 && length <= count) {
      bits <<= length;
      count -= length;
      advance = static_cast<int>(step >> 8);
    } else {
      bits_ = bits;
      count_ = count;
      if (!Decode(ac, symbol)) return false;
      const int run = symbol >> 4, size = symbol & 15;
      if (!Skip(size)) return false;
      advance = size != 0 ? run + 1 : run == 15 ? 16 : 0;
      bits = bits_;
      count = count_;
    }
    if (advance == 0) break;
    // A run past coefficient 63 ends the block without an error.
    k += advance;
  }
  bits_ = bits;
  count_ = count;
  return true;
}

RowStart JpegRowScanner::Here() const {
  RowStart here;
  // With 10 bytes loaded and 60 bits unread, 20 bits are consumed: dataIndex is 2 and bit is 4.
  const int64_t consumed = dataBytes_ * 8 - count_;
  here.dataIndex = consumed >> 3;
  here.bit = static_cast<int>(consumed & 7);
  here.rawOffset = RawNext();
  if (here.dataIndex < dataBytes_) {
    // The newest run that starts at or before the byte holds it; within a run, data and file
    // offsets advance together.
    for (uint32_t back = 1; back <= std::min<uint32_t>(runCount_, 16); ++back) {
      const Run& run = runs_[(runCount_ - back) & 15];
      if (run.dataIndex <= here.dataIndex) {
        here.rawOffset = run.rawOffset + (here.dataIndex - run.dataIndex);
        break;
      }
    }
  }
  here.predictors = predictors_;
  return here;
}

RowStart JpegRowScanner::Position() {
  // Filling does not move the position: each byte loaded adds eight bits to both terms of
  // consumed.
  Fill();
  return Here();
}

bool JpegRowScanner::ScanRow() {
  if (row_ >= layout_.mcuRows) return false;
  const int n = layout_.components;
  for (long mcu = 0; mcu < layout_.mcusPerRow; ++mcu) {
    for (int c = 0; c < n; ++c) {
      const JpegLayout::Component& component = layout_.component[static_cast<size_t>(c)];
      const int blocks = n == 1 ? 1 : component.h * component.v;
      for (int b = 0; b < blocks; ++b) {
        if (!Block(c)) return false;
      }
    }
  }
  ++row_;
  return true;
}

bool JpegRowScanner::Finish(RowStart& end) {
  if (row_ != layout_.mcuRows) return false;
  // Taken before the padding is skipped, so end is the bit after the last block.
  end = Here();
  // The rest of the last byte is padding; then EOI must follow at once.
  if (!Skip(static_cast<int>((8 - (dataBytes_ * 8 - count_) % 8) % 8))) return false;
  Fill();
  // Left-over data, another marker or a missing end makes this false.
  return count_ == 0 && marker_ && markerCode_ == 0xD9;
}

std::vector<ByteChunk> JpegRowScanner::ChunksFrom(int64_t offset) const {
  std::vector<ByteChunk> from;
  for (const ByteChunk& chunk : chunks_) {
    // A chunk that ends right at offset is left out. Release must not have gone past offset, or
    // the first bytes are missing.
    if (chunk.offset + static_cast<int64_t>(chunk.bytes->size()) > offset) from.push_back(chunk);
  }
  return from;
}

void JpegRowScanner::Release(int64_t offset) {
  size_t drop = 0;
  // The current chunk stays even when it is used up, since at_ and end_ point into it.
  while (drop < chunk_ && chunks_[drop].offset + static_cast<int64_t>(chunks_[drop].bytes->size()) <= offset)
    ++drop;
  chunks_.erase(chunks_.begin(), chunks_.begin() + static_cast<long>(drop));
  chunk_ -= drop;
}

}  // namespace minihost
