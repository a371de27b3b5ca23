// The AVX2 loop of the downsampling stage (Downsample-inl.h). Included once
// per Highway target, hence the toggle guard.
#if defined(JPEGK_DOWNSAMPLE_AVX2_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef JPEGK_DOWNSAMPLE_AVX2_INL_H_
#undef JPEGK_DOWNSAMPLE_AVX2_INL_H_
#else
#define JPEGK_DOWNSAMPLE_AVX2_INL_H_
#endif

#include <hwy/highway.h>

#include "jpeg/kernels/TargetFamilies.h"

HWY_BEFORE_NAMESPACE();
namespace jpegk {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if JPEGK_X86_AVX2

// DownsampleH2V2 32 output columns at a time, with bias its rounding terms;
// returns the columns done. Horizontal pairs are summed by a multiply-add of
// the bytes with ones, and two vectors of means packed into one; the pack
// interleaves the 128-bit blocks of the two, which the permutation puts back
// in order.
HWY_INLINE int DownsampleH2V2Avx2(const uint8_t* row0, const uint8_t* row1, int outWidth, __m256i bias,
                                  uint8_t* out) {
  int i = 0;
  const __m256i ones = _mm256_set1_epi8(1);
  for (; i + 32 <= outWidth; i += 32) {
    __m256i means[2];
    for (int half = 0; half < 2; ++half) {
      const auto* a = reinterpret_cast<const __m256i*>(row0 + 2 * i + 32 * half);
      const auto* b = reinterpret_cast<const __m256i*>(row1 + 2 * i + 32 * half);
      const __m256i sum = _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_loadu_si256(a), ones),
                                           _mm256_maddubs_epi16(_mm256_loadu_si256(b), ones));
      means[half] = _mm256_srli_epi16(_mm256_add_epi16(sum, bias), 2);
    }
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(means[0], means[1]), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), packed);
  }
  return i;
}

#endif

// NOLINTNEXTLINE(google-readability-namespace-comments)
}  // namespace HWY_NAMESPACE
}  // namespace jpegk
HWY_AFTER_NAMESPACE();

#endif
