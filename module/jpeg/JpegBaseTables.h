#pragma once
// The tables of ITU-T T.81 Annex K the engine starts from.

#include <cstdint>

namespace jpegk {

// K.1 and K.2, in zig-zag order (the order of DQT).
extern const uint8_t kLuminanceQuant[64];
extern const uint8_t kChrominanceQuant[64];

// A Huffman table as DHT carries it: counts of codes of each length 1 to 16
// (BITS), then the symbols in code order (HUFFVAL).
struct HuffmanLists {
  uint8_t bits[16];
  uint8_t values[162];
};

extern const HuffmanLists kDcLuminance;    // K.3
extern const HuffmanLists kDcChrominance;  // K.4
extern const HuffmanLists kAcLuminance;    // K.5
extern const HuffmanLists kAcChrominance;  // K.6

}  // namespace jpegk
