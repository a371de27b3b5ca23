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

// The vector width of the x86 target in bytes: what its conversions below
// take.
constexpr size_t kX86RoundBytes = JPEGK_X86_256 ? 32 : 16;

// Floats to int32, rounded to the nearest, ties to even, with no overflow
// fix-up (NearestInt adds one): for values far inside the int32 range.
template <class DF>
HWY_INLINE hn::Vec<hn::RebindToSigned<DF>> RoundToInt32X86(DF /*df*/, hn::Vec<DF> v) {
#if JPEGK_X86_256
  return hn::Vec<hn::RebindToSigned<DF>>{_mm256_cvtps_epi32(v.raw)};
#else
  return hn::Vec<hn::RebindToSigned<DF>>{_mm_cvtps_epi32(v.raw)};
#endif
}

// 16-bit lanes: q where sign is positive, −q where negative, 0 where 0.
template <class V>
HWY_INLINE V SignX86(V q, V sign) {
#if JPEGK_X86_256
  return V{_mm256_sign_epi16(q.raw, sign.raw)};
#else
  return V{_mm_sign_epi16(q.raw, sign.raw)};
#endif
}

#endif

// NOLINTNEXTLINE(google-readability-namespace-comments)
}  // namespace HWY_NAMESPACE
}  // namespace jpegk
HWY_AFTER_NAMESPACE();

#endif
