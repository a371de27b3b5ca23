// Colour conversion and downsampling stage of the vector kernel sets: T.871
// RGB to YCbCr in the fixed-point steps of the scalar reference
// (ScalarColourConvert.cpp), with the 2×2 means of Cb and Cr formed in
// registers (ScalarDownsample.cpp). Included once per Highway target by
// VectorKernels.cpp, hence the toggle guard.
#if defined(JPEGK_COLOUR_CONVERT_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef JPEGK_COLOUR_CONVERT_INL_H_
#undef JPEGK_COLOUR_CONVERT_INL_H_
#else
#define JPEGK_COLOUR_CONVERT_INL_H_
#endif

#include <hwy/cache_control.h>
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

// (a + b + 1) >> 1 without overflow. Highway's AverageRound for SVE without
// SVE2 forms a + b in the lanes' width, which wraps for the 16-bit lanes
// here; (a | b) − ((a ^ b) >> 1) is the same mean without the carry.
template <class V>
HWY_INLINE V RoundedMean(V a, V b) {
#if HWY_TARGET == HWY_SVE || HWY_TARGET == HWY_SVE_256
  return hn::Sub(hn::Or(a, b), hn::ShiftRight<1>(hn::Xor(a, b)));
#else
  return hn::AverageRound(a, b);
#endif
}

// The fixed-point T.871 conversion of the scalar reference on 16-bit lanes,
// from 256 · r, 256 · g and 256 · b: five multiplies, three for luma and one
// for each difference from it.
template <class V>
HWY_INLINE void ConvertTimes256(V r256, V g256, V b256, V& y, V& cb, V& cr) {
  const hn::DFromV<V> d;
  const V luma = hn::Add(hn::Add(hn::MulHigh(r256, hn::Set(d, colour::kLumaRed)),
                                 hn::MulHigh(g256, hn::Set(d, colour::kLumaGreen))),
                         hn::MulHigh(b256, hn::Set(d, colour::kLumaBlue)));
  y = hn::ShiftRight<8>(hn::Add(luma, hn::Set(d, 128)));
  // The rounded mean of 256 · b and 65453 − luma is B − Y in units of
  // 1/128, offset: a difference that fits 16-bit lanes.
  const V complement = hn::Sub(hn::Set(d, colour::kComplementBase), luma);
  cb = hn::ShiftRight<7>(hn::Sub(hn::MulHigh(RoundedMean(b256, complement), hn::Set(d, colour::kCbScale)),
                                 hn::Set(d, colour::kCbBias)));
  cr = hn::ShiftRight<7>(hn::Sub(hn::MulHigh(RoundedMean(r256, complement), hn::Set(d, colour::kCrScale)),
                                 hn::Set(d, colour::kCrBias)));
}

// Stores 16-bit lanes that hold bytes.
template <class D8, class V>
HWY_INLINE void StoreBytes(D8 d8, V v, uint8_t* out) {
  hn::StoreU(hn::DemoteTo(d8, hn::BitCast(hn::RebindToSigned<hn::DFromV<V>>(), v)), d8, out);
}

// The 2×2 means of chroma whose two rows are summed in sum (16-bit lanes,
// each pair of lanes two adjacent columns), in the 32-bit lanes of the
// pairs; bias holds the rounding term of each (1 + the column's parity).
template <class V16, class V32>
HWY_INLINE V32 HalvedMeans(V16 sum, V32 bias) {
  const hn::DFromV<V32> d32;
  const V32 pairs = hn::BitCast(d32, sum);
  return hn::ShiftRight<2>(
      hn::Add(hn::Add(hn::And(pairs, hn::Set(d32, 0xFFFF)), hn::ShiftRight<16>(pairs)), bias));
}

constexpr int kPrefetchAhead = 2048;

void PlanarToYCbCrH2V2(const uint8_t* const rgb[2][3], int width, uint8_t* const y[2], int outWidth,
                       uint8_t* cb, uint8_t* cr) {
#if JPEGK_X86
  // A whole vector of bytes per plane: interleaving zeros below the bytes
  // gives 256 times each sample in 16-bit lanes for no shift, and the packs
  // that return the results restore the order the interleave changed (the
  // lower halves of each 128-bit block in one vector, the upper in another,
  // each column's neighbour beside it).
  const hn::CappedTag<uint8_t, JPEGK_X86_512 ? 64 : 32> d8;
  const hn::Repartition<uint16_t, decltype(d8)> d16;
  const auto zero = hn::Zero(d8);
#else
  const hn::ScalableTag<uint16_t> d16;
  const hn::Rebind<uint8_t, decltype(d16)> d8;
#endif
  const hn::Repartition<uint32_t, decltype(d16)> d32;
  const int lanes = static_cast<int>(hn::Lanes(d8));
  // 1, 2, 1, 2, …: the ties of even and odd output columns; every run of
  // 32-bit lanes starts at an even column.
  const auto bias = hn::Add(hn::And(hn::Iota(d32, 0), hn::Set(d32, 1)), hn::Set(d32, 1));
  // The scalar reference takes the columns left, and at least the last one
  // when the means reach past the image, so that it has that column to
  // repeat.
  const int vectorEnd = 2 * outWidth > width ? width - 1 : width;
  int i = 0;
  for (; i + lanes <= vectorEnd; i += lanes) {
#if JPEGK_X86
    hn::Vec<decltype(d16)> cbLo[2], crLo[2], cbHi[2], crHi[2];
    for (int k = 0; k < 2; ++k) {
      // The rows come straight from the source, often from memory: 2 KiB
      // ahead is far enough to hide its latency.
      for (int p = 0; p < 3; ++p) hwy::Prefetch(rgb[k][p] + i + kPrefetchAhead);
      const auto r8 = hn::LoadU(d8, rgb[k][0] + i), g8 = hn::LoadU(d8, rgb[k][1] + i),
                 b8 = hn::LoadU(d8, rgb[k][2] + i);
      hn::Vec<decltype(d16)> lumaLo, lumaHi;
      ConvertTimes256(hn::BitCast(d16, hn::InterleaveLower(d8, zero, r8)),
                      hn::BitCast(d16, hn::InterleaveLower(d8, zero, g8)),
                      hn::BitCast(d16, hn::InterleaveLower(d8, zero, b8)), lumaLo, cbLo[k], crLo[k]);
      ConvertTimes256(hn::BitCast(d16, hn::InterleaveUpper(d8, zero, r8)),
                      hn::BitCast(d16, hn::InterleaveUpper(d8, zero, g8)),
                      hn::BitCast(d16, hn::InterleaveUpper(d8, zero, b8)), lumaHi, cbHi[k], crHi[k]);
      hn::StoreU(PackBlockBytes(d8, lumaLo, lumaHi), d8, y[k] + i);
    }
    const auto blueLo = hn::Add(cbLo[0], cbLo[1]), blueHi = hn::Add(cbHi[0], cbHi[1]);
    const auto redLo = hn::Add(crLo[0], crLo[1]), redHi = hn::Add(crHi[0], crHi[1]);
    // In each 128-bit block the means of the lower halves, then of the
    // upper: the columns' order.
    const hn::RebindToSigned<decltype(d32)> di32;
    const hn::Repartition<int16_t, decltype(d32)> di16;
    const hn::Rebind<uint8_t, decltype(di16)> dOut;
    StoreBytes(dOut,
               hn::ReorderDemote2To(di16, hn::BitCast(di32, HalvedMeans(blueLo, bias)),
                                    hn::BitCast(di32, HalvedMeans(blueHi, bias))),
               cb + i / 2);
    StoreBytes(dOut,
               hn::ReorderDemote2To(di16, hn::BitCast(di32, HalvedMeans(redLo, bias)),
                                    hn::BitCast(di32, HalvedMeans(redHi, bias))),
               cr + i / 2);
#else
    // One row's luma stored, its chroma returned.
    const auto convertRow = [&](int k, hn::Vec<decltype(d16)>& cbRow, hn::Vec<decltype(d16)>& crRow) {
      hn::Vec<decltype(d16)> luma;
      ConvertTimes256(hn::ShiftLeft<8>(hn::PromoteTo(d16, hn::LoadU(d8, rgb[k][0] + i))),
                      hn::ShiftLeft<8>(hn::PromoteTo(d16, hn::LoadU(d8, rgb[k][1] + i))),
                      hn::ShiftLeft<8>(hn::PromoteTo(d16, hn::LoadU(d8, rgb[k][2] + i))), luma, cbRow, crRow);
      StoreBytes(d8, luma, y[k] + i);
    };
    hn::Vec<decltype(d16)> cb0, cr0, cb1, cr1;
    convertRow(0, cb0, cr0);
    convertRow(1, cb1, cr1);
    const auto blue = hn::Add(cb0, cb1), red = hn::Add(cr0, cr1);
    const hn::Rebind<uint8_t, decltype(d32)> dOut;
    StoreBytes(dOut, HalvedMeans(blue, bias), cb + i / 2);
    StoreBytes(dOut, HalvedMeans(red, bias), cr + i / 2);
#endif
  }
  if (i == width) return;
  const uint8_t* const rest[2][3] = {{rgb[0][0] + i, rgb[0][1] + i, rgb[0][2] + i},
                                     {rgb[1][0] + i, rgb[1][1] + i, rgb[1][2] + i}};
  uint8_t* const restY[2] = {y[0] + i, y[1] + i};
  scalar::PlanarToYCbCrH2V2(rest, width - i, restY, outWidth - i / 2, cb + i / 2, cr + i / 2);
}

#endif

// NOLINTNEXTLINE(google-readability-namespace-comments)
}  // namespace HWY_NAMESPACE
}  // namespace jpegk
HWY_AFTER_NAMESPACE();

#endif
