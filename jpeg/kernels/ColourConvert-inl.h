// Colour conversion stage of the vector kernel sets: T.871 RGB to YCbCr in
// the fixed-point steps of the scalar reference (ScalarColour.cpp). Included
// once per Highway target by VectorKernels.cpp, hence the toggle guard.
#if defined(JPEGK_COLOUR_CONVERT_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef JPEGK_COLOUR_CONVERT_INL_H_
#undef JPEGK_COLOUR_CONVERT_INL_H_
#else
#define JPEGK_COLOUR_CONVERT_INL_H_
#endif

#include <hwy/highway.h>

#include <cstddef>

#include "jpeg/kernels/ColourConstants.h"
#include "jpeg/kernels/ColourConvertX86-inl.h"
#include "jpeg/kernels/ScalarReference.h"
#include "jpeg/kernels/TargetFamilies.h"

HWY_BEFORE_NAMESPACE();
namespace jpegk {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR

// The fixed-point T.871 conversion of the scalar reference on 16-bit lanes:
// five multiplies, three for luma and one for each difference from it.
template <class D16>
class ColourConverter {
 public:
  using V = hn::Vec<D16>;
  explicit ColourConverter(D16 d)
      : yR_(hn::Set(d, colour::kLumaRed)),
        yG_(hn::Set(d, colour::kLumaGreen)),
        yB_(hn::Set(d, colour::kLumaBlue)),
        cbScale_(hn::Set(d, colour::kCbScale)),
        crScale_(hn::Set(d, colour::kCrScale)),
        cbBias_(hn::Set(d, colour::kCbBias)),
        crBias_(hn::Set(d, colour::kCrBias)),
        half_(hn::Set(d, 128)),
        complementBase_(hn::Set(d, colour::kComplementBase)) {}

  HWY_INLINE void Convert(V r, V g, V b, V& y, V& cb, V& cr) const {
    ConvertTimes256(hn::ShiftLeft<8>(r), hn::ShiftLeft<8>(g), hn::ShiftLeft<8>(b), y, cb, cr);
  }

  // The same from 256 · r, 256 · g and 256 · b.
  HWY_INLINE void ConvertTimes256(V r256, V g256, V b256, V& y, V& cb, V& cr) const {
    const V luma = hn::Add(hn::Add(hn::MulHigh(r256, yR_), hn::MulHigh(g256, yG_)), hn::MulHigh(b256, yB_));
    y = hn::ShiftRight<8>(hn::Add(luma, half_));
    // The rounded mean of 256 · b and 65453 − luma is B − Y in units of
    // 1/128, offset: a difference that fits 16-bit lanes.
    const V complement = hn::Sub(complementBase_, luma);
    cb = hn::ShiftRight<7>(hn::Sub(hn::MulHigh(hn::AverageRound(b256, complement), cbScale_), cbBias_));
    cr = hn::ShiftRight<7>(hn::Sub(hn::MulHigh(hn::AverageRound(r256, complement), crScale_), crBias_));
  }

 private:
  V yR_, yG_, yB_, cbScale_, crScale_, cbBias_, crBias_, half_, complementBase_;
};

// Stores 16-bit lanes that hold bytes.
template <class D8, class V>
HWY_INLINE void StoreBytes(D8 d8, V v, uint8_t* out) {
  hn::StoreU(hn::DemoteTo(d8, hn::BitCast(hn::RebindToSigned<hn::DFromV<V>>(), v)), d8, out);
}

void PlanarToYCbCr(const uint8_t* r, const uint8_t* g, const uint8_t* b, int srcStep, int width, int rows,
                   uint8_t* y, uint8_t* cb, uint8_t* cr, int dstStep) {
#if JPEGK_X86
  // A whole vector of bytes per plane: interleaving zeros below the bytes
  // gives 256 times each sample in 16-bit lanes for no shift, and the pack
  // that returns the results restores the order the interleave changed.
  const hn::CappedTag<uint8_t, 32> d8;
  const hn::Repartition<uint16_t, decltype(d8)> d16;
  const auto zero = hn::Zero(d8);
#else
  const hn::ScalableTag<uint16_t> d16;
  const hn::Rebind<uint8_t, decltype(d16)> d8;
#endif
  const int lanes = static_cast<int>(hn::Lanes(d8));
  const ColourConverter<decltype(d16)> converter(d16);
  for (int row = 0; row < rows; ++row) {
    const std::ptrdiff_t in = static_cast<std::ptrdiff_t>(row) * srcStep;
    const std::ptrdiff_t base = static_cast<std::ptrdiff_t>(row) * dstStep;
    int i = 0;
    for (; i + lanes <= width; i += lanes) {
#if JPEGK_X86
      const auto r8 = hn::LoadU(d8, r + in + i), g8 = hn::LoadU(d8, g + in + i),
                 b8 = hn::LoadU(d8, b + in + i);
      hn::Vec<decltype(d16)> lumaLo, blueLo, redLo, lumaHi, blueHi, redHi;
      converter.ConvertTimes256(hn::BitCast(d16, hn::InterleaveLower(d8, zero, r8)),
                                hn::BitCast(d16, hn::InterleaveLower(d8, zero, g8)),
                                hn::BitCast(d16, hn::InterleaveLower(d8, zero, b8)), lumaLo, blueLo, redLo);
      converter.ConvertTimes256(hn::BitCast(d16, hn::InterleaveUpper(d8, zero, r8)),
                                hn::BitCast(d16, hn::InterleaveUpper(d8, zero, g8)),
                                hn::BitCast(d16, hn::InterleaveUpper(d8, zero, b8)), lumaHi, blueHi, redHi);
      hn::StoreU(PackBlockBytes(d8, lumaLo, lumaHi), d8, y + base + i);
      hn::StoreU(PackBlockBytes(d8, blueLo, blueHi), d8, cb + base + i);
      hn::StoreU(PackBlockBytes(d8, redLo, redHi), d8, cr + base + i);
#else
      hn::Vec<decltype(d16)> luma, blue, red;
      converter.Convert(hn::PromoteTo(d16, hn::LoadU(d8, r + in + i)),
                        hn::PromoteTo(d16, hn::LoadU(d8, g + in + i)),
                        hn::PromoteTo(d16, hn::LoadU(d8, b + in + i)), luma, blue, red);
      StoreBytes(d8, luma, y + base + i);
      StoreBytes(d8, blue, cb + base + i);
      StoreBytes(d8, red, cr + base + i);
#endif
    }
    if (i < width) {
      scalar::PlanarToYCbCr(r + in + i, g + in + i, b + in + i, srcStep, width - i, 1, y + base + i,
                            cb + base + i, cr + base + i, dstStep);
    }
  }
}

#endif

// NOLINTNEXTLINE(google-readability-namespace-comments)
}  // namespace HWY_NAMESPACE
}  // namespace jpegk
HWY_AFTER_NAMESPACE();

#endif
