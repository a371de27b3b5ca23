// The x86 helper of the colour conversion stage (ColourConvert-inl.h).
// Included once per Highway target, hence the toggle guard.
#if defined(JPEGK_COLOUR_CONVERT_X86_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef JPEGK_COLOUR_CONVERT_X86_INL_H_
#undef JPEGK_COLOUR_CONVERT_X86_INL_H_
#else
#define JPEGK_COLOUR_CONVERT_X86_INL_H_
#endif

#include <hwy/highway.h>

#include "jpeg/kernels/TargetFamilies.h"

HWY_BEFORE_NAMESPACE();
namespace jpegk {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if JPEGK_X86

// Bytes back from the 16-bit lanes of lo and hi, each 128-bit block holding
// those of lo then those of hi: the exact inverse of interleaving the bytes
// of each block with zeros, lower halves into lo and upper into hi.
template <class D8>
HWY_INLINE hn::Vec<D8> PackBlockBytes(D8 /*d8*/, hn::Vec<hn::Repartition<uint16_t, D8>> lo,
                                      hn::Vec<hn::Repartition<uint16_t, D8>> hi) {
  if constexpr (hn::MaxLanes(D8()) == 64) {
#if JPEGK_X86_512
    return hn::Vec<D8>{_mm512_packus_epi16(lo.raw, hi.raw)};
#endif
  } else if constexpr (hn::MaxLanes(D8()) == 32) {
    return hn::Vec<D8>{_mm256_packus_epi16(lo.raw, hi.raw)};
  } else {
    return hn::Vec<D8>{_mm_packus_epi16(lo.raw, hi.raw)};
  }
}

#endif

// NOLINTNEXTLINE(google-readability-namespace-comments)
}  // namespace HWY_NAMESPACE
}  // namespace jpegk
HWY_AFTER_NAMESPACE();

#endif
