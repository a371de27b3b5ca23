#pragma once
// The narrow interface between the JPEG engine and its pixel kernels: colour
// conversion, 2×2 downsampling, forward DCT with quantisation and Huffman block
// coding. The engine asks once per image for a kernel set and calls it through
// these function pointers; it never sees which target runs. Every target yields
// byte-identical results to the scalar reference.

#include <cstdint>
#include <vector>

namespace jpegk {

// Quantisation table in the kernels' form, natural (row-major) order, built
// from the 64 raw entries in zig-zag order by BuildForwardQuantTable. The
// transform's raw output times scale is the coefficient in units of 2^-16,
// rounded to an integer c; the quantised value is c / (divisor · 2^16) rounded
// half away from zero, found as ((|c| + bias) >> 16) · reciprocal >> 19.
struct alignas(64) ForwardQuantTable {
  float scale[64];
  int32_t bias[64];        // divisor · 2^15
  int32_t reciprocal[64];  // ⌈2^19 / divisor⌉
  // The same quotient in 16-bit lanes, for the kernels that hold a transform
  // by columns and pack the columns u = 2j and 2j + 1 into 16 lanes: entry
  // 16j + 8h + 4k + i is frequency (u = 2j + k, v = 4h + i). As bias is a
  // multiple of 2^12, w = (|c| + bias) >> 12 is (|c| >> 12) + bias16, below
  // 2^15; the quotient is w / (16 · divisor) in integer division, found as
  // ((w · reciprocal16) >> 16) · shift16 >> 16 with reciprocal16 =
  // ⌈2^(15+L) / divisor⌉ and shift16 = 2^(13−L), L = ⌈log2 divisor⌉.
  uint16_t bias16[64];  // divisor · 8
  uint16_t reciprocal16[64];
  uint16_t shift16[64];
  uint16_t divisor[64];
  // The same for the kernels that hold two blocks side by side, one in each
  // 128-bit half, and frequencies v = 4p to 4p + 3 together: entry
  // 64p + 8u + 4h + i of pairScale is scale (u, v = 4p + i) · 2^-16, for the
  // raw outputs times 2^16 those kernels form, in both halves h; entry
  // 64p + 16j + 8h + 4k + i of the 16-bit ones is frequency (u = 2j + k,
  // v = 4p + i), in both halves h.
  float pairScale[128];
  uint16_t pairBias16[128];
  uint16_t pairReciprocal16[128];
  uint16_t pairShift16[128];
};

// Two blocks with the same row step and table, transformed together.
struct BlockPair {
  const uint8_t* first;
  const uint8_t* second;
  int srcStep;
  const ForwardQuantTable* table;
};

// Code and length of each symbol, built from a DHT's counts and values, and
// for the coders that fetch a symbol with the room for its extra bits, both
// in one word indexed by (run << 4) | category, runs up to 63: entry i of a
// symbol i with a code and category i & 15 up to 11 is
// (code << category) << 5 | (length + category); every other entry is 0,
// those of runs from 16 on (which go after ZRLs) included.
//
// For the AC values of small magnitude, whose symbols are most of a scan,
// valueCode and valueLength hold the whole put, extra bits included: entry
// (run << kValueEntryBits) | (value + kValueEntryBias) for a value from
// −127 to 126, value not 0, is (code << category) | extra with length
// length + category, or length 0 as above (runs up to 63 for the lengths,
// so that any run indexes them; the codes of runs up to 15 only). The
// entries of −128 and 127, the values a byte saturates to, have length 0 as
// well.
//
// For the DC differences from −kDcValueBias to kDcValueBias − 1,
// dcValueEntry holds the same whole put of symbol category at entry
// difference + kDcValueBias; smallDcCoded tells whether each of them has a
// code.
constexpr int kValueEntryBits = 8;
constexpr int kValueEntryBias = 1 << (kValueEntryBits - 1);
constexpr int kDcValueBias = 256;
struct HuffmanCoderTable {
  uint32_t code[256];
  uint8_t length[256];  // 0: the symbol has no code
  uint32_t entry[64 * 16];
  uint32_t valueCode[16 << kValueEntryBits];
  uint8_t valueLength[64 << kValueEntryBits];
  uint32_t dcValueEntry[2 * kDcValueBias];
  bool smallDcCoded;
};

// Bits not yet written, carried from block to block within a scan: after
// every block fewer than 8, in the low bits of the accumulator.
struct HuffmanCoderState {
  uint64_t accumulator;
  int bitCount;
  int badSymbol;  // set when a block needed a symbol the table has no code for
};

// The blocks of one MCU of an interleaved scan in coding order, each with the
// tables and the DC predictor of its component; an MCU has at most 10 blocks.
constexpr int kMaxBlocksInMcu = 10;
struct McuCoding {
  struct Block {
    const HuffmanCoderTable* dc;
    const HuffmanCoderTable* ac;
    int16_t* lastDc;
  };
  int blockCount;
  Block block[kMaxBlocksInMcu];
};

// Worst case of one coded block, byte stuffing included: a block always fits
// when at least this much room is left after position.
constexpr int kMaxCodedBlockBytes = 512;

struct KernelSet {
  const char* target;

  // Two rows of R, G and B planes (rgb[k][0..2] row k) to YCbCr with Cb and
  // Cr halved in both directions (4:2:0), the full-resolution chroma never
  // stored: Y of row k into y[k], width samples; then each of Cb and Cr of
  // the two rows, extended to 2 · outWidth columns by repeating column
  // width − 1, reduced to outWidth 2×2 means into cb and cr. width ≥ 1 and
  // outWidth ≥ (width + 1) / 2. The conversion is T.871's, each value within
  // 1 of the exact one rounded; each mean is rounded with ties alternating
  // down and up so that it is unbiased: (s + 1 + (i & 1)) >> 2 for the sum
  // s of the four samples of column i. ScalarReference.h has both steps
  // apart.
  void (*planarToYCbCrH2V2)(const uint8_t* const rgb[2][3], int width, uint8_t* const y[2], int outWidth,
                            uint8_t* cb, uint8_t* cr);

  // Subtracts 128, applies the forward DCT of T.81 A.3.3 (in float, see
  // AanTransform.h) and divides by the table, rounding halves away from zero;
  // 64 coefficients in natural order. A coefficient differs from the exactly
  // rounded quotient only where that lies within float error of a half.
  void (*forwardDctQuant)(const uint8_t* src, int srcStep, const ForwardQuantTable* table, int16_t* out);

  // forwardDctQuant of count pairs of blocks, pair after pair, the
  // coefficients of each pair's first block then those of its second:
  // 128 · count values from out on.
  void (*forwardDctQuantPairs)(const BlockPair* pairs, int count, int16_t* out);

  // Codes up to count consecutive blocks (natural order, 64 coefficients
  // apart) with the same tables and predictor, as long as more than
  // kMaxCodedBlockBytes are free before a block; returns the number coded, so
  // that the caller can make room and go on with the rest. Each block is coded
  // as T.81 F.1.2 prescribes: the DC difference from *lastDc, then the AC
  // run/size symbols in zig-zag order, with a 00 after every FF byte. Writes
  // from buffer[*position], never at or past capacity, advances *position and
  // updates *lastDc.
  int (*encodeBlocks)(const int16_t* blocks, int count, uint8_t* buffer, int capacity, int* position,
                      int16_t* lastDc, const HuffmanCoderTable* dc, const HuffmanCoderTable* ac,
                      HuffmanCoderState* state);

  // encodeBlocks for the MCUs of an interleaved scan laid out as mcu: block
  // i of the run is block (first + i) % mcu->blockCount of its MCU and is
  // coded with that block's tables and predictor. The bits stay in registers
  // from component to component.
  int (*encodeMcuBlocks)(const int16_t* blocks, int count, const McuCoding* mcu, int first, uint8_t* buffer,
                         int capacity, int* position, HuffmanCoderState* state);

  // Writes the pending bits, completing the last byte with 1-bits (stuffed as
  // above). 0, -1 when the room ran out or a bad symbol was met in the scan.
  int (*flushBits)(uint8_t* buffer, int capacity, int* position, HuffmanCoderState* state);
};

// The plain reference.
const KernelSet& ScalarKernels();
// The best kernel set for this machine; the scalar one when the build option
// or the environment variable EXPORTFORMATS_FORCE_SCALAR asks for it.
const KernelSet& SelectKernels();
// Every kernel set compiled into the build that this machine runs, the scalar
// reference first; for tests and benchmarks that compare them.
std::vector<const KernelSet*> RunnableKernelSets();

void BuildForwardQuantTable(const uint8_t rawZigzag[64], ForwardQuantTable* table);
// -1 when the counts and values do not form a valid code, else 0.
int BuildHuffmanCoderTable(const uint8_t bits[16], const uint8_t* values, HuffmanCoderTable* table);
void ResetHuffmanCoderState(HuffmanCoderState* state);

// Zig-zag order: kZigzagToNatural[k] is the natural index of the k-th coefficient.
extern const uint8_t kZigzagToNatural[64];

}  // namespace jpegk
