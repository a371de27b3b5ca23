#pragma once
// The block coder of the vector kernel sets: the coefficients arrive in
// natural order and in zig-zag order saturated to bytes, with a bitmap of the
// non-zero ones in zig-zag order, which is walked with count-trailing-zeros.
// Bits gather in a 64-bit buffer and leave in 64-bit words; a word without an
// FF byte is stored at once, only the rare word with one goes out byte by
// byte with its stuffed 00. The caller has checked that
// kMaxCodedBlockBytes are free, so no store is checked against the capacity.
// The stream and the coder state that result are exactly those of the scalar
// reference, bad symbols included. A run of blocks keeps its bits in registers
// from block to block and settles the state once at the end.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "jpeg/kernels/JpegKernels.h"

namespace jpegk {
namespace fast {

class WordWriter {
 public:
  WordWriter(uint8_t* out, const HuffmanCoderState& state)
      : out_(out), accumulator_(state.accumulator), free_(64 - state.bitCount) {}

  // count < 64 bits, nothing set above them. The accumulator holds 64 - free_
  // pending bits in its low end (anything above them is shifted out before it
  // is written); a put that fills or overfills it completes the word with the
  // high bits of bits, writes the word and keeps bits whole, its low end
  // pending. So free_ stays above 0 between puts.
  inline void Put(uint64_t bits, int count) {
    if (__builtin_expect(count < free_, 1)) {
      free_ -= count;
      accumulator_ = (accumulator_ << count) | bits;
      return;
    }
    const int spill = count - free_;
    PutWord((accumulator_ << free_) | (bits >> spill));
    accumulator_ = bits;
    free_ = 64 - spill;
  }

  // Put for count bits known to fit among the free ones, with one to spare.
  inline void PutFitting(uint64_t bits, int count) {
    free_ -= count;
    accumulator_ = (accumulator_ << count) | bits;
  }

  uint8_t* out() const { return out_; }

  // Writes the whole bytes still pending (at most 8), leaving fewer than 8
  // bits; without an FF among them in one store, and with no test on how
  // many there are.
  inline void WritePendingBytes() {
    const int pending = 64 - free_;
    const int bytes = pending >> 3;
    // The pending bits at the top of the word and 0s below them (the shift
    // in two steps clears it when free_ is 64); the bytes after the whole
    // ones are never FF.
    const uint64_t word = (accumulator_ << (free_ - 1)) << 1;
    if (__builtin_expect(!HasZeroByte(~word), 1)) {
      const uint64_t bigEndian = __builtin_bswap64(word);
      std::memcpy(out_, &bigEndian, 8);
      out_ += bytes;
    } else {
      for (int shift = 56; shift > 56 - 8 * bytes; shift -= 8) PutByte(static_cast<uint8_t>(word >> shift));
    }
    free_ = 64 - (pending & 7);
  }

  // Writes the whole bytes still pending (at most 8), leaving fewer than 8
  // bits; without an FF among them in one store.
  inline uint8_t* Finish(HuffmanCoderState* state) {
    const int pending = 64 - free_;
    const int bytes = pending >> 3;
    const int rest = pending & 7;
    if (bytes != 0) {
      const uint64_t word = accumulator_ << free_;
      // Only the bytes written count; the shift in two steps allows 8 bytes.
      const uint64_t inverted = ~word | ((~uint64_t{0} >> (8 * bytes - 1)) >> 1);
      if (!HasZeroByte(inverted)) {
        const uint64_t bigEndian = __builtin_bswap64(word);
        std::memcpy(out_, &bigEndian, 8);
        out_ += bytes;
      } else {
        for (int shift = 56; shift > 56 - 8 * bytes; shift -= 8) PutByte(static_cast<uint8_t>(word >> shift));
      }
    }
    state->accumulator = accumulator_ & ((uint64_t{1} << rest) - 1);
    state->bitCount = rest;
    free_ = 64 - rest;
    return out_;
  }

 private:
  static inline bool HasZeroByte(uint64_t value) {
    return ((value - 0x0101010101010101u) & ~value & 0x8080808080808080u) != 0;
  }

  inline void PutWord(uint64_t word) {
    // A byte of word is FF exactly when the same byte of ~word is 0.
    if (!HasZeroByte(~word)) {
      const uint64_t bigEndian = __builtin_bswap64(word);
      std::memcpy(out_, &bigEndian, 8);
      out_ += 8;
      return;
    }
    for (int shift = 56; shift >= 0; shift -= 8) PutByte(static_cast<uint8_t>(word >> shift));
  }

  inline void PutByte(uint8_t value) {
    *out_++ = value;
    if (value == 0xFF) *out_++ = 0x00;
  }

  uint8_t* out_;
  uint64_t accumulator_;
  int free_;  // 64 minus the pending bits
};

// With kLzcnt the leading zeros are counted with LZCNT, which the caller's
// target guarantees: the compiler's BSR for __builtin_clz is several
// cycles on the critical path of every symbol, and LZCNT gives 32 for 0, so
// the category needs no zero test.
template <bool kLzcnt>
inline int Category(int value) {
  const uint32_t magnitude = static_cast<uint32_t>(value < 0 ? -value : value);
#if defined(__x86_64__) || defined(__i386__)
  if (kLzcnt) {
    uint32_t leading;
    asm("lzcnt %1, %0" : "=r"(leading) : "r"(magnitude) : "cc");
    return 32 - static_cast<int>(leading);
  }
#endif
  return magnitude == 0 ? 0 : 32 - __builtin_clz(magnitude);
}

// The category of a value known not to be 0.
template <bool kLzcnt>
inline int NonZeroCategory(int value) {
  if (kLzcnt) return Category<true>(value);
  const uint32_t magnitude = static_cast<uint32_t>(value < 0 ? -value : value);
  return 32 - __builtin_clz(magnitude);
}

inline uint32_t ExtraBits(int value, int category) {
  const int bits = value < 0 ? value - 1 : value;
  return static_cast<uint32_t>(bits) & ((1u << category) - 1u);
}

// A symbol the whole puts of PutBlock leave out, through the category
// tables as the scalar reference codes it: a value beyond ±126, the ZRLs
// before a symbol whose run is beyond 15, a symbol the table has no code for,
// a category beyond 10. Returns 1 when a symbol had no code, else 0.
inline int PutByCategory(WordWriter& writer, const HuffmanCoderTable* ac, unsigned run, uint32_t category,
                         uint32_t extra) {
  int bad = 0;
  const uint32_t zrl = ac->entry[0xF0];
  for (; run > 15; run -= 16) {
    if (zrl == 0) {
      bad = 1;
    } else {
      writer.Put(zrl >> 5, static_cast<int>(zrl & 31));
    }
  }
  const uint32_t entry = category <= 10 ? ac->entry[(run << 4) | category] : 0;
  if (entry == 0) return 1;
  writer.Put((entry >> 5) | extra, static_cast<int>(entry & 31));
  return bad;
}

// Whether PutBlock codes blocks with these tables: it takes the codes of
// EOB and of the DC differences within dcValueEntry as given.
inline bool CodesEobAndSmallDc(const HuffmanCoderTable* dc, const HuffmanCoderTable* ac) {
  return dc->smallDcCoded && ac->entry[0x00] != 0;
}

// Codes one block into writer, which holds fewer than 8 pending bits, so
// that the DC symbol and EOB (at most 43 bits) fit without a test; the
// tables are ones CodesEobAndSmallDc accepts. natural holds the
// coefficients in natural order, zigzag the same in zig-zag order saturated
// to bytes, and nonZero has bit k set when zig-zag position k is not 0
// (bit 0 is ignored). Sets *bad to 1 when a symbol had no code. kLzcnt as
// for Category.
template <bool kLzcnt>
__attribute__((always_inline)) inline void PutBlock(WordWriter& writer, const int16_t* natural,
                                                    const int8_t* zigzag, uint64_t nonZero, int16_t* lastDc,
                                                    const HuffmanCoderTable* dc, const HuffmanCoderTable* ac,
                                                    int* bad) {
  const int difference = natural[0] - *lastDc;
  *lastDc = natural[0];
  // The DC symbol's whole put; beyond dcValueEntry, 0 (which puts nothing)
  // without a code.
  uint32_t dcWhole;
  const unsigned dcColumn = static_cast<unsigned>(difference + kDcValueBias);
  if (__builtin_expect(dcColumn < 2u * kDcValueBias, 1)) {
    dcWhole = dc->dcValueEntry[dcColumn];
  } else {
    const int dcCategory = Category<kLzcnt>(difference);
    const uint32_t dcEntry = dcCategory <= 11 ? dc->entry[dcCategory] : 0;
    dcWhole = dcEntry == 0 ? 0 : dcEntry | ExtraBits(difference, dcCategory) << 5;
    if (dcWhole == 0) *bad = 1;
  }
  const uint64_t dcBits = dcWhole >> 5;
  const int dcLength = static_cast<int>(dcWhole & 31);

  uint64_t rest = nonZero & ~uint64_t{1};
  if (rest == 0) {
    // DC and EOB in one put.
    const uint32_t eob = ac->entry[0x00];
    writer.PutFitting((dcBits << (eob & 31)) | (eob >> 5), dcLength + static_cast<int>(eob & 31));
    return;
  }
  writer.PutFitting(dcBits, dcLength);

  // The zig-zag position after the last coefficient coded; the run of zeros
  // before position k is k - next.
  std::ptrdiff_t next = 1;
  const uint32_t* const valueCodes = ac->valueCode + kValueEntryBias;
  const uint8_t* const valueLengths = ac->valueLength + kValueEntryBias;
  do {
    const std::ptrdiff_t k = __builtin_ctzll(rest);
    rest &= rest - 1;
    const std::ptrdiff_t run = k - next;
    next = k + 1;
    // Most values lie within ±127, where the byte is the value and indexes
    // the whole put. Its length is 0 for the saturated bytes -128 and 127,
    // for runs beyond 15 and for symbols without a code, which take the
    // value itself through the category tables.
    const std::ptrdiff_t index = run * (std::ptrdiff_t{1} << kValueEntryBits) + zigzag[k];
    const int length = valueLengths[index];
    if (__builtin_expect(length != 0, 1)) {
      writer.Put(valueCodes[index], length);
      continue;
    }
    const int value = natural[kZigzagToNatural[k]];
    const uint32_t category = static_cast<uint32_t>(NonZeroCategory<kLzcnt>(value));
    if (PutByCategory(writer, ac, static_cast<unsigned>(run), category,
                      ExtraBits(value, static_cast<int>(category)))) {
      *bad = 1;
    }
  } while (rest != 0);
  if (next != 64) {
    const uint32_t eob = ac->entry[0x00];
    writer.Put(eob >> 5, static_cast<int>(eob & 31));
  }
}

}  // namespace fast
}  // namespace jpegk
