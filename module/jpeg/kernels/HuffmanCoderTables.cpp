// The Huffman tables in the form the block coders take, and the coder state.

#include <algorithm>
#include <cstring>
#include <iterator>

#include "jpeg/kernels/JpegKernels.h"

namespace jpegk {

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
