// The AVX-512 zig-zag reordering of the Huffman coding stage
// (HuffmanCode-inl.h). Included once per Highway target, hence the toggle
// guard.
#if defined(JPEGK_HUFFMAN_CODE_AVX3_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef JPEGK_HUFFMAN_CODE_AVX3_INL_H_
#undef JPEGK_HUFFMAN_CODE_AVX3_INL_H_
#else
#define JPEGK_HUFFMAN_CODE_AVX3_INL_H_
#endif

#include <hwy/highway.h>

#include <cstdint>

#include "jpeg/kernels/TargetFamilies.h"
#include "jpeg/kernels/ZigzagShuffles.h"

HWY_BEFORE_NAMESPACE();
namespace jpegk {
namespace HWY_NAMESPACE {

#if JPEGK_X86_512

// ZigzagBytes (HuffmanCode-inl.h) on 512-bit registers: the 64 coefficients
// in two registers are put in zig-zag order by two word permutes across
// both, saturated to bytes in order, and tested against 0 into the bitmap,
// one mask bit per coefficient.
HWY_INLINE uint64_t ZigzagBytesAvx3(const int16_t* coefficients, int8_t* zigzag) {
  const __m512i first = _mm512_loadu_si512(coefficients);
  const __m512i second = _mm512_loadu_si512(coefficients + 32);
  const __m512i low = _mm512_permutex2var_epi16(first, _mm512_load_si512(kZigzagWords.index[0]), second);
  const __m512i high = _mm512_permutex2var_epi16(first, _mm512_load_si512(kZigzagWords.index[1]), second);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(zigzag), _mm512_cvtsepi16_epi8(low));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(zigzag + 32), _mm512_cvtsepi16_epi8(high));
  return _cvtmask64_u64(
      _mm512_kunpackd(_mm512_test_epi16_mask(high, high), _mm512_test_epi16_mask(low, low)));
}

#endif

// NOLINTNEXTLINE(google-readability-namespace-comments)
}  // namespace HWY_NAMESPACE
}  // namespace jpegk
HWY_AFTER_NAMESPACE();

#endif
