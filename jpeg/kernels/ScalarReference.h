#pragma once
// The scalar reference kernels, one function per kernel slot, and the
// constants of the forward DCT. Vector kernel sets reuse these constants so
// that they compute exactly the same values, and may fall back to any of these
// functions for a kernel they do not vectorise.

#include <cstdint>

#include "jpeg/kernels/JpegKernels.h"

namespace jpegk {
namespace scalar {

void RgbToYCbCr(const uint8_t* rgb, int srcStep, int width, int rows, uint8_t* y, uint8_t* cb, uint8_t* cr,
                int dstStep);
void DownsampleH2V2(const uint8_t* row0, const uint8_t* row1, int inWidth, uint8_t* out);
void ForwardDctQuant(const uint8_t* src, int srcStep, const ForwardQuantTable* table, int16_t* out);
int EncodeBlock(const int16_t* coefficients, uint8_t* buffer, int capacity, int* position, int16_t* lastDc,
                const HuffmanCoderTable* dc, const HuffmanCoderTable* ac, HuffmanCoderState* state);
int FlushBits(uint8_t* buffer, int capacity, int* position, HuffmanCoderState* state);

struct DctConstants {
  // cosine[u][x] = cos((2x + 1)uπ/16), each entry the correctly rounded
  // double, except row 4, which holds the signs ±1 of its entries ±1/√2.
  double cosine[8][8];
  // scale[v * 8 + u] = a(u) a(v) / 4 with a(0) = a(4) = 1/√2 and a(k) = 1
  // otherwise: C(u) C(v) / 4 times the 1/√2 taken out of row 4.
  double scale[64];
};
extern const DctConstants kDct;

}  // namespace scalar
}  // namespace jpegk
