// Quantisation and Huffman tables in the form the kernels take, and the
// zig-zag order they share.

#include <algorithm>
#include <cstring>
#include <iterator>

#include "jpeg/kernels/AanTransform.h"
#include "jpeg/kernels/JpegKernels.h"

namespace jpegk {

const uint8_t kZigzagToNatural[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

// The scale turns the AAN output into 2^-16 units of F(u,v): 2^16 / (8 s(u)
// s(v)), exactly 2^13 where u and v are 0 or 4. A raw entry 0, which no table
// of the engine holds, is taken as 1 rather than dividing by zero.
void BuildForwardQuantTable(const uint8_t rawZigzag[64], ForwardQuantTable* table) {
  std::memset(table, 0, sizeof(*table));
  for (int k = 0; k < 64; ++k) {
    const int index = kZigzagToNatural[k];
    const int divisor = rawZigzag[k] == 0 ? 1 : rawZigzag[k];
    table->divisor[index] = static_cast<uint16_t>(divisor);
    table->bias[index] = divisor << 15;
    table->reciprocal[index] = ((1 << 19) + divisor - 1) / divisor;
    int log2 = 0;
    while ((1 << log2) < divisor) ++log2;
    const int u = index % 8, v = index / 8;
    const int packed = 16 * (u / 2) + 8 * (v / 4) + 4 * (u % 2) + v % 4;
    table->bias16[packed] = static_cast<uint16_t>(divisor << 3);
    table->reciprocal16[packed] = static_cast<uint16_t>(((1 << (15 + log2)) + divisor - 1) / divisor);
    table->shift16[packed] = static_cast<uint16_t>(1 << (13 - log2));
  }
  for (int v = 0; v < 8; ++v) {
    for (int u = 0; u < 8; ++u) {
      table->scale[v * 8 + u] = static_cast<float>(8192.0 / (kAanScale[u] * kAanScale[v]));
    }
  }
  for (int p = 0; p < 2; ++p) {
    for (int h = 0; h < 2; ++h) {
      for (int i = 0; i < 4; ++i) {
        for (int u = 0; u < 8; ++u) {
          table->pairScale[64 * p + 8 * u + 4 * h + i] = table->scale[8 * (4 * p + i) + u] / 65536.0f;
        }
        for (int j = 0; j < 4; ++j) {
          for (int k = 0; k < 2; ++k) {
            const int from = 16 * j + 8 * p + 4 * k + i, to = 64 * p + 16 * j + 8 * h + 4 * k + i;
            table->pairBias16[to] = table->bias16[from];
            table->pairReciprocal16[to] = table->reciprocal16[from];
            table->pairShift16[to] = table->shift16[from];
          }
        }
      }
    }
  }
}

namespace {

// Puts into whole[value] (value from lowest to highest, whole pointing at
// value 0) the entry of symbol (run, category of value) with the value's
// extra bits put in, for every value but 0; 0 where the symbol has no code.
// Category by category, the extra bits of value v are v itself, or
// v - 1 + 2^category for a negative v.
void FillWholePuts(const HuffmanCoderTable* table, int run, int lowest, int highest, uint32_t* whole) {
  const int limit = std::max(-lowest, highest);
  for (int category = 1; (1 << (category - 1)) <= limit; ++category) {
    const uint32_t entry = table->entry[(run << 4) | category];
    if (entry == 0) continue;
    const int low = 1 << (category - 1);
    const int high = std::min((1 << category) - 1, limit);
    for (int v = low; v <= high; ++v) {
      if (v <= highest) whole[v] = entry | static_cast<uint32_t>(v) << 5;
      if (-v >= lowest) whole[-v] = entry | static_cast<uint32_t>((1 << category) - 1 - v) << 5;
    }
  }
}

}  // namespace

// Canonical code assignment of T.81 Annex C: codes of each length follow on
// from the last code of the length before, shifted left by one. A length whose
// codes would not fit in its bits, or that would need the all-1-bits code
// (reserved: decoders reject it, and it is the pattern of the final padding),
// makes the table invalid. A value listed twice keeps its first (shortest) code.
int BuildHuffmanCoderTable(const uint8_t bits[16], const uint8_t* values, HuffmanCoderTable* table) {
  std::memset(table, 0, sizeof(*table));
  int total = 0;
  for (int length = 1; length <= 16; ++length) total += bits[length - 1];
  if (total > 256) return -1;

  uint32_t code = 0;
  int index = 0;
  for (int length = 1; length <= 16; ++length) {
    for (int i = 0; i < bits[length - 1]; ++i) {
      if (code >= (1u << length) - 1u) {
        std::memset(table, 0, sizeof(*table));
        return -1;
      }
      const uint8_t symbol = values[index++];
      if (table->length[symbol] == 0) {
        table->code[symbol] = code;
        table->length[symbol] = static_cast<uint8_t>(length);
        const int category = symbol & 15;
        if (category <= 11) {
          table->entry[symbol] = (code << category) << 5 | static_cast<uint32_t>(length + category);
        }
      }
      ++code;
    }
    code <<= 1;
  }
  for (int run = 0; run < 16; ++run) {
    uint32_t whole[1 << kValueEntryBits] = {};
    FillWholePuts(table, run, 1 - kValueEntryBias, kValueEntryBias - 2, whole + kValueEntryBias);
    for (int column = 0; column < (1 << kValueEntryBits); ++column) {
      table->valueCode[(run << kValueEntryBits) | column] = whole[column] >> 5;
      table->valueLength[(run << kValueEntryBits) | column] = static_cast<uint8_t>(whole[column] & 31);
    }
  }
  FillWholePuts(table, 0, -kDcValueBias, kDcValueBias - 1, table->dcValueEntry + kDcValueBias);
  // A DC difference of 0 is category 0.
  table->dcValueEntry[kDcValueBias] = table->entry[0];
  table->smallDcCoded = std::find(std::begin(table->dcValueEntry), std::end(table->dcValueEntry), 0u) ==
                        std::end(table->dcValueEntry);
  return 0;
}

void ResetHuffmanCoderState(HuffmanCoderState* state) {
  state->accumulator = 0;
  state->bitCount = 0;
  state->badSymbol = 0;
}

}  // namespace jpegk
