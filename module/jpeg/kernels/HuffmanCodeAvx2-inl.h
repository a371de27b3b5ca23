// The AVX2 zig-zag reordering of the Huffman coding stage
// (HuffmanCode-inl.h). Included once per Highway target, hence the toggle
// guard.
#if defined(JPEGK_HUFFMAN_CODE_AVX2_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef JPEGK_HUFFMAN_CODE_AVX2_INL_H_
#undef JPEGK_HUFFMAN_CODE_AVX2_INL_H_
#else
#define JPEGK_HUFFMAN_CODE_AVX2_INL_H_
#endif

#include <hwy/highway.h>

#include <cstdint>

#include "jpeg/kernels/TargetFamilies.h"
#include "jpeg/kernels/ZigzagShuffles.h"

HWY_BEFORE_NAMESPACE();
namespace jpegk {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if JPEGK_X86_AVX2

// ZigzagBytes (HuffmanCode-inl.h) on 256-bit registers.
HWY_INLINE uint64_t ZigzagBytesAvx2(const int16_t* coefficients, int8_t* zigzag) {
  // The coefficients packed to bytes in place: each 128-bit half takes a row
  // from the first register then a row from the second, which gives the
  // groups kZigzagShuffles expects.
  const __m256i zero = _mm256_setzero_si256();
  __m256i v[4];
  for (int i = 0; i < 4; ++i)
    v[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(coefficients + 16 * i));
  const __m256i rows0213 = _mm256_packs_epi16(v[0], v[1]);
  const __m256i rows4657 = _mm256_packs_epi16(v[2], v[3]);
  const __m256i groups[4] = {
      _mm256_permute4x64_epi64(rows0213, 0x44), _mm256_permute4x64_epi64(rows0213, 0xEE),
      _mm256_permute4x64_epi64(rows4657, 0x44), _mm256_permute4x64_epi64(rows4657, 0xEE)};
  uint64_t zeroBits = 0;
  for (int j = 0; j < 2; ++j) {
    __m256i bytes = zero;
    for (int s = 0; s < 4; ++s) {
      const __m256i index = _mm256_load_si256(reinterpret_cast<const __m256i*>(kZigzagShuffles.index[j][s]));
      bytes = _mm256_or_si256(bytes, _mm256_shuffle_epi8(groups[s], index));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(zigzag + 32 * j), bytes);
    zeroBits |=
        static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, zero))))
        << (32 * j);
  }
  return ~zeroBits;
}

#endif

// NOLINTNEXTLINE(google-readability-namespace-comments)
}  // namespace HWY_NAMESPACE
}  // namespace jpegk
HWY_AFTER_NAMESPACE();

#endif
