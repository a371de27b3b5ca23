// Baseline Huffman block coder, scalar reference (T.81 F.1.2 and B.1.1.5).
//
// The coder state keeps the pending bits, fewer than 8, in the low bitCount
// bits of the accumulator, oldest first. A block is coded on local copies of
// the position, the state and the DC predictor, which are stored back only when
// the whole block fitted: a block that runs out of room leaves everything as it
// was (bytes may have been written between position and capacity).

#include "jpeg/kernels/ScalarReference.h"

namespace jpegk {
namespace scalar {
namespace {

// Largest magnitude categories baseline coding knows (8-bit samples).
constexpr int kMaxDcCategory = 11;
constexpr int kMaxAcCategory = 10;

// Number of bits of |value|: the SSSS category of T.81 F.1.2.1.
inline int Category(int value) {
  unsigned magnitude = static_cast<unsigned>(value < 0 ? -value : value);
  int bits = 0;
  while (magnitude != 0) {
    ++bits;
    magnitude >>= 1;
  }
  return bits;
}

// The category's extra bits: the value itself when positive, its one's
// complement (value − 1 in the low bits) when negative.
inline uint32_t MagnitudeBits(int value, int category) {
  const int bits = value < 0 ? value - 1 : value;
  return static_cast<uint32_t>(bits) & ((1u << category) - 1u);
}

class BitWriter {
 public:
  BitWriter(uint8_t* buffer, int capacity, int position, const HuffmanCoderState& state)
      : buffer_(buffer),
        capacity_(capacity),
        position_(position),
        accumulator_(state.accumulator),
        bitCount_(state.bitCount),
        badSymbol_(state.badSymbol) {}

  // Appends count (≤ 16) bits; false when a completed byte found no room.
  bool Put(uint32_t bits, int count) {
    accumulator_ = (accumulator_ << count) | bits;
    bitCount_ += count;
    while (bitCount_ >= 8) {
      bitCount_ -= 8;
      if (!PutByte(static_cast<uint8_t>(accumulator_ >> bitCount_))) return false;
    }
    accumulator_ &= (uint64_t{1} << bitCount_) - 1;
    return true;
  }

  // Codes symbol with its extra bits; a symbol without a code is recorded and
  // skipped.
  bool PutSymbol(const HuffmanCoderTable& table, int symbol, uint32_t extra, int extraCount) {
    const int length = table.length[symbol];
    if (length == 0) {
      badSymbol_ = 1;
      return true;
    }
    return Put(table.code[symbol], length) && Put(extra, extraCount);
  }

  // Completes the last byte with 1-bits.
  bool PadToByte() {
    if (bitCount_ == 0) return true;
    const int fill = 8 - bitCount_;
    return Put((1u << fill) - 1u, fill);
  }

  void MarkBadSymbol() { badSymbol_ = 1; }
  bool badSymbol() const { return badSymbol_ != 0; }
  int position() const { return position_; }

  void StoreState(HuffmanCoderState* state) const {
    state->accumulator = accumulator_;
    state->bitCount = bitCount_;
    state->badSymbol = badSymbol_;
  }

 private:
  // A data byte FF is followed by a stuffed 00 so that it never reads as a marker.
  bool PutByte(uint8_t value) {
    const int needed = value == 0xFF ? 2 : 1;
    if (position_ < 0 || capacity_ - position_ < needed) return false;
    buffer_[position_++] = value;
    if (value == 0xFF) buffer_[position_++] = 0x00;
    return true;
  }

  uint8_t* buffer_;
  int capacity_;
  int position_;
  uint64_t accumulator_;
  int bitCount_;
  int badSymbol_;
};

}  // namespace

int EncodeBlock(const int16_t* coefficients, uint8_t* buffer, int capacity, int* position, int16_t* lastDc,
                const HuffmanCoderTable* dc, const HuffmanCoderTable* ac, HuffmanCoderState* state) {
  BitWriter writer(buffer, capacity, *position, *state);

  const int difference = coefficients[0] - *lastDc;
  const int dcCategory = Category(difference);
  if (dcCategory > kMaxDcCategory) {
    writer.MarkBadSymbol();
  } else if (!writer.PutSymbol(*dc, dcCategory, MagnitudeBits(difference, dcCategory), dcCategory)) {
    return -1;
  }

  int run = 0;
  for (int k = 1; k < 64; ++k) {
    const int value = coefficients[kZigzagToNatural[k]];
    if (value == 0) {
      ++run;
      continue;
    }
    for (; run > 15; run -= 16) {
      if (!writer.PutSymbol(*ac, 0xF0, 0, 0)) return -1;
    }
    const int category = Category(value);
    if (category > kMaxAcCategory) {
      writer.MarkBadSymbol();
    } else if (!writer.PutSymbol(*ac, (run << 4) | category, MagnitudeBits(value, category), category)) {
      return -1;
    }
    run = 0;
  }
  if (run > 0 && !writer.PutSymbol(*ac, 0x00, 0, 0)) return -1;

  *position = writer.position();
  *lastDc = coefficients[0];
  writer.StoreState(state);
  return 0;
}

int EncodeBlocks(const int16_t* blocks, int count, uint8_t* buffer, int capacity, int* position,
                 int16_t* lastDc, const HuffmanCoderTable* dc, const HuffmanCoderTable* ac,
                 HuffmanCoderState* state) {
  int coded = 0;
  for (; coded < count && *position >= 0 && capacity - *position > kMaxCodedBlockBytes; ++coded) {
    EncodeBlock(blocks + 64 * coded, buffer, capacity, position, lastDc, dc, ac, state);
  }
  return coded;
}

int EncodeMcuBlocks(const int16_t* blocks, int count, const McuCoding* mcu, int first, uint8_t* buffer,
                    int capacity, int* position, HuffmanCoderState* state) {
  int coded = 0;
  for (int j = first; coded < count && *position >= 0 && capacity - *position > kMaxCodedBlockBytes;
       ++coded) {
    const McuCoding::Block& block = mcu->block[j];
    EncodeBlock(blocks + 64 * coded, buffer, capacity, position, block.lastDc, block.dc, block.ac, state);
    if (++j == mcu->blockCount) j = 0;
  }
  return coded;
}

int FlushBits(uint8_t* buffer, int capacity, int* position, HuffmanCoderState* state) {
  BitWriter writer(buffer, capacity, *position, *state);
  if (writer.badSymbol() || !writer.PadToByte()) return -1;
  *position = writer.position();
  writer.StoreState(state);
  return 0;
}

}  // namespace scalar
}  // namespace jpegk
