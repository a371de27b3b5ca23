// The vector colour row kernels: Highway's foreach_target compiles this file
// once per SIMD target. Each vector step takes N chroma columns (N the 16-bit
// lanes) and gives their N even and N odd pixels. The products with 16
// fraction bits that red and blue need come from a 16-bit high product and
// the sign of the low one (which is the rounding half); green's two products
// are summed in 32-bit lanes, as libjpeg sums them. The columns left over
// after the last full step go to the scalar reference.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "minihost/jpegfile/ColourRowKernels.cpp"
#ifndef HWY_DISABLED_TARGETS
#define HWY_DISABLED_TARGETS (HWY_SSSE3 | HWY_AVX3_DL)
#endif
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "minihost/jpegfile/ColourRows.h"

// The luma pairs are split as the low and high bytes of 16-bit lanes.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the colour row kernels assume a little-endian processor"
#endif

HWY_BEFORE_NAMESPACE();
namespace minihost {
namespace HWY_NAMESPACE {

#if HWY_TARGET != HWY_SCALAR

namespace hn = hwy::HWY_NAMESPACE;

typedef hn::ScalableTag<int16_t> D16;
typedef hn::Rebind<uint8_t, D16> D8Half;
typedef hn::Repartition<uint8_t, D16> D8;
typedef hn::Repartition<uint16_t, D16> DU16;
typedef hn::Half<D16> D16Half;
typedef hn::Rebind<int32_t, D16Half> D32;

HWY_INLINE hn::VFromD<D16> Column(const uint8_t* row, ptrdiff_t j) {
  return hn::PromoteTo(D16(), hn::LoadU(D8Half(), row + j));
}

// 3 * near + far at columns j .. j + N - 1.
HWY_INLINE hn::VFromD<D16> ColumnSums(const uint8_t* near, const uint8_t* far, ptrdiff_t j) {
  const auto n = Column(near, j);
  return hn::Add(hn::Add(hn::Add(n, n), n), Column(far, j));
}

// The upsampled chroma of the even and the odd pixels of columns j ...
HWY_INLINE void Upsample(const uint8_t* near, const uint8_t* far, ptrdiff_t j, hn::VFromD<D16>& even,
                         hn::VFromD<D16>& odd) {
  const D16 d;
  const auto here = ColumnSums(near, far, j);
  const auto three = hn::Add(hn::Add(here, here), here);
  even = hn::ShiftRight<4>(hn::Add(hn::Add(three, ColumnSums(near, far, j - 1)), hn::Set(d, 8)));
  odd = hn::ShiftRight<4>(hn::Add(hn::Add(three, ColumnSums(near, far, j + 1)), hn::Set(d, 7)));
}

// (factor * x + 2^15) >> 16 for a factor below 2^15 in magnitude: the high
// product, plus one where the low product's top bit (the half) is set.
HWY_INLINE hn::VFromD<D16> RoundedHigh(hn::VFromD<D16> x, int16_t factor) {
  const auto f = hn::Set(D16(), factor);
  return hn::Sub(hn::MulHigh(x, f), hn::ShiftRight<15>(hn::Mul(x, f)));
}

// (-22554 * x - 46802 * z + 2^15) >> 16 on one half of the lanes.
HWY_INLINE hn::VFromD<hn::Rebind<int16_t, D32>> GreenHalf(hn::VFromD<D32> x, hn::VFromD<D32> z) {
  const D32 d32;
  const auto sum = hn::Add(hn::Add(hn::Mul(x, hn::Set(d32, -22554)), hn::Mul(z, hn::Set(d32, -46802))),
                           hn::Set(d32, 1 << 15));
  return hn::DemoteTo(hn::Rebind<int16_t, D32>(), hn::ShiftRight<16>(sum));
}

HWY_INLINE void Pixels(hn::VFromD<D16> y, hn::VFromD<D16> cb, hn::VFromD<D16> cr, uint8_t* red,
                       uint8_t* green, uint8_t* blue) {
  const D16 d;
  const D8Half d8;
  const D16Half half;
  const D32 d32;
  const auto x = hn::Sub(cb, hn::Set(d, 128));
  const auto z = hn::Sub(cr, hn::Set(d, 128));
  // 1.40200 = 1 + 26345 / 2^16; 1.77200 = 2 - 14942 / 2^16.
  const auto r = hn::Add(y, hn::Add(z, RoundedHigh(z, 26345)));
  const auto b = hn::Add(y, hn::Add(hn::Add(x, x), RoundedHigh(x, -14942)));
  const auto gLower =
      GreenHalf(hn::PromoteTo(d32, hn::LowerHalf(half, x)), hn::PromoteTo(d32, hn::LowerHalf(half, z)));
  const auto gUpper =
      GreenHalf(hn::PromoteTo(d32, hn::UpperHalf(half, x)), hn::PromoteTo(d32, hn::UpperHalf(half, z)));
  const auto g = hn::Add(y, hn::Combine(d, gUpper, gLower));
  hn::StoreU(hn::DemoteTo(d8, r), d8, red);
  hn::StoreU(hn::DemoteTo(d8, g), d8, green);
  hn::StoreU(hn::DemoteTo(d8, b), d8, blue);
}

void Convert(const ColourRow& row, size_t begin, size_t end, uint8_t* red, uint8_t* green, uint8_t* blue) {
  const D16 d;
  const DU16 du;
  const size_t lanes = hn::Lanes(d);
  size_t j = begin, at = 0;
  for (; j + lanes <= end && 2 * (j + lanes) <= row.width; j += lanes, at += 2 * lanes) {
    const ptrdiff_t column = static_cast<ptrdiff_t>(j);
    const auto pairs = hn::BitCast(du, hn::LoadU(D8(), row.luma + 2 * j));
    const auto yEven = hn::BitCast(d, hn::And(pairs, hn::Set(du, 0xFF)));
    const auto yOdd = hn::BitCast(d, hn::ShiftRight<8>(pairs));
    hn::VFromD<D16> cbEven, cbOdd, crEven, crOdd;
    Upsample(row.cbNear, row.cbFar, column, cbEven, cbOdd);
    Upsample(row.crNear, row.crFar, column, crEven, crOdd);
    Pixels(yEven, cbEven, crEven, red + at, green + at, blue + at);
    Pixels(yOdd, cbOdd, crOdd, red + at + lanes, green + at + lanes, blue + at + lanes);
  }
  ScalarColourKernels().convert(row, j, end, red + at, green + at, blue + at);
}

const ColourKernels* TargetColourKernels() {
  static const ColourKernels kSet = {hwy::TargetName(HWY_TARGET), Convert};
  return &kSet;
}

#else

// The one-lane target has no halves to widen; the scalar reference stands in.
const ColourKernels* TargetColourKernels() { return &ScalarColourKernels(); }

#endif

// NOLINTNEXTLINE(google-readability-namespace-comments)
}  // namespace HWY_NAMESPACE
}  // namespace minihost
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace minihost {

HWY_EXPORT(TargetColourKernels);

const ColourKernels& BestColourKernels() { return *HWY_DYNAMIC_DISPATCH(TargetColourKernels)(); }

std::vector<const ColourKernels*> RunnableVectorColourKernels() {
  const int64_t supported = hwy::SupportedTargets();
  std::vector<const ColourKernels*> sets;
#define MINIHOST_TARGET_SET(space, target) \
  if (supported & (target)) sets.push_back(space::TargetColourKernels());
#include "minihost/statistics/RunnableTargets-inl.h"
#undef MINIHOST_TARGET_SET
  return sets;
}

}  // namespace minihost
#endif
