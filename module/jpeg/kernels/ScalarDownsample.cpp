// 2×2 downsampling, scalar reference, and the conversion of two rows with
// it that the vector kernels match.
//
// The 2×2 mean is rounded to nearest with its ties (sums of 4k + 2) going
// down in even output columns and up in odd ones, counted from out: always
// rounding them up would lift the chroma planes by 1/8 on average, a bias the
// decoded colours keep (about 0.1 dB of PSNR on smooth pictures).

#include <algorithm>
#include <cstring>

#include "jpeg/kernels/ScalarReference.h"

namespace jpegk {
namespace scalar {

void DownsampleH2V2(const uint8_t* row0, const uint8_t* row1, int inWidth, uint8_t* out) {
  for (int i = 0; i < inWidth / 2; ++i) {
    const int bias = 1 + (i & 1);
    out[i] =
        static_cast<uint8_t>((row0[2 * i] + row0[2 * i + 1] + row1[2 * i] + row1[2 * i + 1] + bias) >> 2);
  }
}

// Chunk by chunk of output columns: both rows converted at full resolution
// into small chroma rows, the last image column repeated to the chunk's end,
// then each chroma plane downsampled. Chunks start at even output columns,
// so the ties alternate as over the whole row.
void PlanarToYCbCrH2V2(const uint8_t* const rgb[2][3], int width, uint8_t* const y[2], int outWidth,
                       uint8_t* cb, uint8_t* cr) {
  constexpr int kChunk = 64;
  uint8_t chroma[2][2][2 * kChunk];  // [Cb or Cr][row]
  uint8_t* const out[2] = {cb, cr};
  for (int first = 0; first < outWidth; first += kChunk) {
    const int count = std::min(kChunk, outWidth - first);
    const int x0 = 2 * first;
    const int inside = std::min(std::max(width - x0, 0), 2 * count);
    for (int k = 0; k < 2; ++k) {
      if (inside > 0) {
        PlanarToYCbCr(rgb[k][0] + x0, rgb[k][1] + x0, rgb[k][2] + x0, 0, inside, 1, y[k] + x0, chroma[0][k],
                      chroma[1][k], 0);
      } else {
        uint8_t luma;
        const int last = width - 1;
        PlanarToYCbCr(rgb[k][0] + last, rgb[k][1] + last, rgb[k][2] + last, 0, 1, 1, &luma, chroma[0][k],
                      chroma[1][k], 0);
      }
      const int filled = std::max(inside, 1);
      for (auto& plane : chroma) std::memset(plane[k] + filled, plane[k][filled - 1], 2 * count - filled);
    }
    for (int p = 0; p < 2; ++p) DownsampleH2V2(chroma[p][0], chroma[p][1], 2 * count, out[p] + first);
  }
}

}  // namespace scalar
}  // namespace jpegk
