// Downsampling stage of the vector kernel sets: the rounded 2×2 box mean of
// the scalar reference (ScalarColour.cpp). Included once per Highway target by
// VectorKernels.cpp, hence the toggle guard.
#if defined(JPEGK_DOWNSAMPLE_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef JPEGK_DOWNSAMPLE_INL_H_
#undef JPEGK_DOWNSAMPLE_INL_H_
#else
#define JPEGK_DOWNSAMPLE_INL_H_
#endif

#include <hwy/highway.h>

#include "jpeg/kernels/DownsampleAvx2-inl.h"
#include "jpeg/kernels/ScalarReference.h"
#include "jpeg/kernels/TargetFamilies.h"

HWY_BEFORE_NAMESPACE();
namespace jpegk {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR

void DownsampleH2V2(const uint8_t* row0, const uint8_t* row1, int inWidth, uint8_t* out) {
  const hn::ScalableTag<uint16_t> d16;
  const hn::RebindToSigned<decltype(d16)> di16;
  const hn::Repartition<uint8_t, decltype(d16)> dPairs;
  const hn::Rebind<uint8_t, decltype(d16)> d8;
  const int lanes = static_cast<int>(hn::Lanes(d16));
  const int outWidth = inWidth / 2;
  // 1, 2, 1, 2, …: the ties of even and odd output columns (lanes is even).
  const auto low = hn::Set(d16, 0xFF);
  const auto bias = hn::Add(hn::And(hn::Iota(d16, 0), hn::Set(d16, 1)), hn::Set(d16, 1));
  int i = 0;
#if JPEGK_X86_AVX2
  i = DownsampleH2V2Avx2(row0, row1, outWidth, bias.raw, out);
#endif
  for (; i + lanes <= outWidth; i += lanes) {
    const auto a = hn::BitCast(d16, hn::LoadU(dPairs, row0 + 2 * i));
    const auto b = hn::BitCast(d16, hn::LoadU(dPairs, row1 + 2 * i));
    const auto sum = hn::Add(hn::Add(hn::And(a, low), hn::ShiftRight<8>(a)),
                             hn::Add(hn::And(b, low), hn::ShiftRight<8>(b)));
    const auto mean = hn::ShiftRight<2>(hn::Add(sum, bias));
    hn::StoreU(hn::DemoteTo(d8, hn::BitCast(di16, mean)), d8, out + i);
  }
  if (i < outWidth) scalar::DownsampleH2V2(row0 + 2 * i, row1 + 2 * i, inWidth - 2 * i, out + i);
}

#endif

// NOLINTNEXTLINE(google-readability-namespace-comments)
}  // namespace HWY_NAMESPACE
}  // namespace jpegk
HWY_AFTER_NAMESPACE();

#endif
