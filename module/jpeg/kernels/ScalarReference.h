#pragma once
// The scalar reference kernels, one function per kernel slot, and the exact
// quantisation step they share with the vector kernel sets. Vector kernels
// fall back to these functions for the ends of rows they do not vectorise.

#include <cstdint>

#include "jpeg/kernels/JpegKernels.h"

namespace jpegk {
namespace scalar {

// The two steps of PlanarToYCbCrH2V2 apart. T.871 RGB to YCbCr: three
// planes of R, G and B (srcStep bytes apart) into three planes of Y, Cb and
// Cr (dstStep bytes apart), width pixels by rows.
void PlanarToYCbCr(const uint8_t* r, const uint8_t* g, const uint8_t* b, int srcStep, int width, int rows,
                   uint8_t* y, uint8_t* cb, uint8_t* cr, int dstStep);
// The rounded 2×2 means of two rows, for i below inWidth / 2:
// out[i] = (r0[2i] + r0[2i+1] + r1[2i] + r1[2i+1] + 1 + (i & 1)) >> 2.
void DownsampleH2V2(const uint8_t* row0, const uint8_t* row1, int inWidth, uint8_t* out);
void PlanarToYCbCrH2V2(const uint8_t* const rgb[2][3], int width, uint8_t* const y[2], int outWidth,
                       uint8_t* cb, uint8_t* cr);
void ForwardDctQuant(const uint8_t* src, int srcStep, const ForwardQuantTable* table, int16_t* out);
void ForwardDctQuantPairs(const BlockPair* pairs, int count, int16_t* out);
// One block as the coders of EncodeBlocks code it; 0, or -1 when the room ran
// out (bytes after the new *position may be overwritten).
int EncodeBlock(const int16_t* coefficients, uint8_t* buffer, int capacity, int* position, int16_t* lastDc,
                const HuffmanCoderTable* dc, const HuffmanCoderTable* ac, HuffmanCoderState* state);
int EncodeBlocks(const int16_t* blocks, int count, uint8_t* buffer, int capacity, int* position,
                 int16_t* lastDc, const HuffmanCoderTable* dc, const HuffmanCoderTable* ac,
                 HuffmanCoderState* state);
int EncodeMcuBlocks(const int16_t* blocks, int count, const McuCoding* mcu, int first, uint8_t* buffer,
                    int capacity, int* position, HuffmanCoderState* state);
int FlushBits(uint8_t* buffer, int capacity, int* position, HuffmanCoderState* state);

// round(scaled / 2^16 / divisor), halves away from zero, for |scaled| below
// 2^26 and divisors 1..255, with bias and reciprocal as ForwardQuantTable
// holds them: (|scaled| + bias) >> 16 is below 2^11, and for such a value t
// and a divisor d, t · ⌈2^19 / d⌉ >> 19 equals t / d in integer division.
int16_t QuantiseScaled(int32_t scaled, int32_t bias, int32_t reciprocal);

}  // namespace scalar
}  // namespace jpegk
