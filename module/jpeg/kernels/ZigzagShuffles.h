#pragma once
// The zig-zag order as byte shuffles and word permutes, for the zig-zag
// reordering of the vector Huffman coders (HuffmanCode-inl.h,
// HuffmanCodeAvx2-inl.h, HuffmanCodeAvx3-inl.h).

#include <cstdint>

namespace jpegk {
// The zig-zag order walked along the anti-diagonals, as a constant the bit
// tables below are built from.
struct ZigzagOrder {
  int natural[64];
};

constexpr ZigzagOrder MakeZigzagOrder() {
  ZigzagOrder order{};
  int k = 0;
  for (int sum = 0; sum < 15; ++sum) {
    for (int i = 0; i <= sum; ++i) {
      const int row = sum % 2 == 0 ? sum - i : i;
      const int column = sum - row;
      if (row < 8 && column < 8) order.natural[k++] = row * 8 + column;
    }
  }
  return order;
}

// The zig-zag order as byte shuffles for the 128-bit targets: a block's
// bytes sit in four 16-byte groups, group g holding rows 2g and 2g + 1; each
// is shuffled by index[c][g] into the zig-zag positions 16c to 16c + 15 it
// holds (0x80, giving 0, elsewhere), and the four results ORed.
struct ZigzagShuffles128 {
  alignas(16) uint8_t index[4][4][16];
};

constexpr ZigzagShuffles128 MakeZigzagShuffles128() {
  const ZigzagOrder order = MakeZigzagOrder();
  ZigzagShuffles128 shuffles{};
  for (int k = 0; k < 64; ++k) {
    const int row = order.natural[k] / 8;
    const int column = order.natural[k] % 8;
    for (int g = 0; g < 4; ++g) {
      shuffles.index[k / 16][g][k % 16] = g == row / 2 ? static_cast<uint8_t>((row & 1) * 8 + column) : 0x80;
    }
  }
  return shuffles;
}

inline constexpr ZigzagShuffles128 kZigzagShuffles128 = MakeZigzagShuffles128();

// The zig-zag order as byte shuffles for the 256-bit targets. A block's bytes,
// one per coefficient, sit in four 16-byte groups, group s holding row
// (s & 1) + 4(s >> 1) then the row two below it; each group broadcast to
// both halves of a register is shuffled by index[j][s] into the zig-zag
// positions 32j to 32j + 31 it holds (0x80, giving 0, elsewhere), and the
// four results ORed.
struct ZigzagShuffles {
  alignas(32) uint8_t index[2][4][32];
};

constexpr ZigzagShuffles MakeZigzagShuffles() {
  const ZigzagOrder order = MakeZigzagOrder();
  ZigzagShuffles shuffles{};
  for (int k = 0; k < 64; ++k) {
    const int row = order.natural[k] / 8;
    const int column = order.natural[k] % 8;
    const int group = (row >> 2) * 2 + (row & 1);
    for (int s = 0; s < 4; ++s) {
      shuffles.index[k / 32][s][k % 32] =
          s == group ? static_cast<uint8_t>(((row >> 1) & 1) * 8 + column) : 0x80;
    }
  }
  return shuffles;
}

inline constexpr ZigzagShuffles kZigzagShuffles = MakeZigzagShuffles();

// The zig-zag order as word permutes for the 512-bit targets: the 64
// coefficients sit in two registers of 32, and index[h][j] picks the
// natural index of zig-zag position 32h + j from the two (bit 5 chooses the
// second).
struct ZigzagWords {
  alignas(64) uint16_t index[2][32];
};

constexpr ZigzagWords MakeZigzagWords() {
  const ZigzagOrder order = MakeZigzagOrder();
  ZigzagWords words{};
  for (int k = 0; k < 64; ++k) words.index[k / 32][k % 32] = static_cast<uint16_t>(order.natural[k]);
  return words;
}

inline constexpr ZigzagWords kZigzagWords = MakeZigzagWords();
}  // namespace jpegk
