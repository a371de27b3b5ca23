// The x86 helpers of the DCT and quantisation stage (DctQuant-inl.h).
// Included once per Highway target, hence the toggle guard.
#if defined(JPEGK_DCT_QUANT_X86_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef JPEGK_DCT_QUANT_X86_INL_H_
#undef JPEGK_DCT_QUANT_X86_INL_H_
#else
#define JPEGK_DCT_QUANT_X86_INL_H_
#endif

#include <hwy/highway.h>

#include <cstddef>
#include <cstdint>

#include "jpeg/kernels/TargetFamilies.h"

HWY_BEFORE_NAMESPACE();
namespace jpegk {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if JPEGK_X86

// Whether the x86 helpers below take vectors of this many bytes: from 128
// bits to the target's width.
constexpr bool IsX86Width(size_t bytes) {
  return bytes >= 16 && bytes <= (JPEGK_X86_512 ? 64 : JPEGK_X86_256 ? 32 : 16);
}

// Floats to int32, rounded to the nearest, ties to even, with no overflow
// fix-up (NearestInt adds one): for values far inside the int32 range.
template <class DF>
HWY_INLINE hn::Vec<hn::RebindToSigned<DF>> RoundToInt32X86(DF /*df*/, hn::Vec<DF> v) {
  using VI = hn::Vec<hn::RebindToSigned<DF>>;
#if JPEGK_X86_512
  if constexpr (hn::MaxLanes(DF()) == 16) return VI{_mm512_cvtps_epi32(v.raw)};
#endif
#if JPEGK_X86_256
  if constexpr (hn::MaxLanes(DF()) == 8) return VI{_mm256_cvtps_epi32(v.raw)};
#endif
  if constexpr (hn::MaxLanes(DF()) == 4) return VI{_mm_cvtps_epi32(v.raw)};
}

// 16-bit lanes: q where sign is positive, −q where negative, 0 where 0.
// AVX-512 has no sign instruction: there the sign bits make the mask of a
// subtraction from 0.
template <class V>
HWY_INLINE V SignX86(V q, V sign) {
  constexpr size_t kLanes = hn::MaxLanes(hn::DFromV<V>());
#if JPEGK_X86_512
  if constexpr (kLanes == 32) {
    return V{_mm512_mask_sub_epi16(q.raw, _mm512_movepi16_mask(sign.raw), _mm512_setzero_si512(), q.raw)};
  }
#endif
#if JPEGK_X86_256
  if constexpr (kLanes == 16) return V{_mm256_sign_epi16(q.raw, sign.raw)};
#endif
  if constexpr (kLanes == 8) return V{_mm_sign_epi16(q.raw, sign.raw)};
}

#if JPEGK_X86_512
// Transposes the 4 × 4 matrix of 128-bit blocks held in v[0..3]: block k
// of v[i] becomes block i of v[k].
template <class V>
HWY_INLINE void TransposeBlocks4X86(V* v) {
  const __m512i t0 = _mm512_shuffle_i64x2(v[0].raw, v[1].raw, 0x44);
  const __m512i t1 = _mm512_shuffle_i64x2(v[0].raw, v[1].raw, 0xEE);
  const __m512i t2 = _mm512_shuffle_i64x2(v[2].raw, v[3].raw, 0x44);
  const __m512i t3 = _mm512_shuffle_i64x2(v[2].raw, v[3].raw, 0xEE);
  v[0] = V{_mm512_shuffle_i64x2(t0, t2, 0x88)};
  v[1] = V{_mm512_shuffle_i64x2(t0, t2, 0xDD)};
  v[2] = V{_mm512_shuffle_i64x2(t1, t3, 0x88)};
  v[3] = V{_mm512_shuffle_i64x2(t1, t3, 0xDD)};
}
#endif

#endif

// NOLINTNEXTLINE(google-readability-namespace-comments)
}  // namespace HWY_NAMESPACE
}  // namespace jpegk
HWY_AFTER_NAMESPACE();

#endif
