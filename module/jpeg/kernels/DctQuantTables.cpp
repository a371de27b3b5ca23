// The quantisation table in the form the DCT and quantisation kernels take.

#include <cstring>

#include "jpeg/kernels/AanTransform.h"
#include "jpeg/kernels/JpegKernels.h"

namespace jpegk {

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

}  // namespace jpegk
