// 2×2 downsampling, scalar reference.
//
// The 2×2 mean is rounded to nearest with its ties (sums of 4k + 2) going
// down in even output columns and up in odd ones, counted from out: always
// rounding them up would lift the chroma planes by 1/8 on average, a bias the
// decoded colours keep (about 0.1 dB of PSNR on smooth pictures).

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

}  // namespace scalar
}  // namespace jpegk
