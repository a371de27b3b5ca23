// The vector moment kernels: Highway's foreach_target compiles this file once
// per SIMD target. Sums go through SumsOf8 into 64-bit lanes, squares through
// 16-bit products summed in pairs into two sets of 32-bit lanes (both sums of
// ReorderWidenMulAccumulate: which products land in which depends on the
// target), which are emptied into the 64-bit totals before they can overflow;
// every sum is exact, so each target gives the scalar reference's totals.
// Interleaved pixels are split into planes a block at a time, and each plane
// goes through the one-band loop, whose running vectors are locals (SVE's
// vectors cannot be members or array elements). The pixels left over after
// the last full vector go to the scalar reference.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "minihost/statistics/MomentKernels.cpp"
#ifndef HWY_DISABLED_TARGETS
#define HWY_DISABLED_TARGETS (HWY_SSSE3 | HWY_AVX3_DL)
#endif
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>

#include "minihost/statistics/SampleMoments.h"

HWY_BEFORE_NAMESPACE();
namespace minihost {
namespace HWY_NAMESPACE {

#if HWY_TARGET != HWY_SCALAR

namespace hn = hwy::HWY_NAMESPACE;

typedef hn::ScalableTag<uint8_t> D8;
typedef hn::Repartition<int16_t, D8> D16;
typedef hn::Repartition<int32_t, D8> D32;
typedef hn::Repartition<uint64_t, D8> D64;

// Each 32-bit lane of either set of squares gains at most 4 * 255^2 per
// vector: 4096 vectors stay below 2^31.
constexpr size_t kVectorsPerEmptying = 4096;
// Pixels split into planes at a time: a multiple of every target's lane count.
constexpr size_t kBlockPixels = 2048;

// Adds the lanes of one set of squares to the band's total.
void AddSquares(hn::VFromD<D32> squares, SampleMoments& band) {
  const D32 d32;
  HWY_ALIGN int32_t lanes[hn::MaxLanes(d32)];
  hn::Store(squares, d32, lanes);
  for (size_t i = 0; i < hn::Lanes(d32); ++i) band.squares += static_cast<uint64_t>(lanes[i]);
}

// The moments of the samples of whole vectors, of those whose mask byte is
// not 0 when a mask is given; returns how many samples it took.
size_t AddBand(const uint8_t* samples, const uint8_t* mask, size_t count, SampleMoments& band) {
  const D8 d8;
  const D16 d16;
  const D32 d32;
  const D64 d64;
  const hn::Half<D8> half;
  const size_t lanes = hn::Lanes(d8);
  auto sum = hn::Zero(d64);
  auto squares0 = hn::Zero(d32), squares1 = hn::Zero(d32);
  auto minimum = hn::Set(d8, 255), maximum = hn::Zero(d8);
  const auto none = hn::Zero(d8), full = hn::Set(d8, 255);
  uint64_t counted = 0;
  size_t i = 0, sinceEmptying = 0;
  for (; i + lanes <= count; i += lanes) {
    auto kept = hn::LoadU(d8, samples + i), forMinimum = kept;
    if (mask != nullptr) {
      const auto valid = hn::Ne(hn::LoadU(d8, mask + i), none);
      forMinimum = hn::IfThenElse(valid, kept, full);
      kept = hn::IfThenElseZero(valid, kept);
      counted += hn::CountTrue(d8, valid);
    }
    sum = hn::Add(sum, hn::SumsOf8(kept));
    const auto lower = hn::PromoteTo(d16, hn::LowerHalf(half, kept));
    const auto upper = hn::PromoteTo(d16, hn::UpperHalf(half, kept));
    squares0 = hn::ReorderWidenMulAccumulate(d32, lower, lower, squares0, squares1);
    squares0 = hn::ReorderWidenMulAccumulate(d32, upper, upper, squares0, squares1);
    minimum = hn::Min(minimum, forMinimum);
    maximum = hn::Max(maximum, kept);
    if (++sinceEmptying == kVectorsPerEmptying) {
      AddSquares(squares0, band);
      AddSquares(squares1, band);
      squares0 = squares1 = hn::Zero(d32);
      sinceEmptying = 0;
    }
  }
  AddSquares(squares0, band);
  AddSquares(squares1, band);
  HWY_ALIGN uint64_t sums[hn::MaxLanes(d64)];
  hn::Store(sum, d64, sums);
  for (size_t k = 0; k < hn::Lanes(d64); ++k) band.sum += sums[k];
  if (mask == nullptr) counted = i;
  if (counted == 0) return i;
  HWY_ALIGN uint8_t minima[hn::MaxLanes(d8)], maxima[hn::MaxLanes(d8)];
  hn::Store(minimum, d8, minima);
  hn::Store(maximum, d8, maxima);
  for (size_t k = 0; k < lanes; ++k) {
    band.minimum = std::min(band.minimum, minima[k]);
    band.maximum = std::max(band.maximum, maxima[k]);
  }
  band.count += counted;
  return i;
}

// count pixels (a multiple of the lane count) of kComponents samples into
// that many planes of count samples each.
template <int kComponents>
void SplitIntoPlanes(const uint8_t* pixels, size_t count, uint8_t* planes) {
  const D8 d8;
  const size_t lanes = hn::Lanes(d8);
  uint8_t* const p1 = planes + count;
  uint8_t* const p2 = planes + 2 * count;
  uint8_t* const p3 = planes + 3 * count;
  for (size_t i = 0; i < count; i += lanes) {
    hn::VFromD<D8> v0, v1, v2, v3;
    if constexpr (kComponents == 2) {
      hn::LoadInterleaved2(d8, pixels + i * 2, v0, v1);
    } else if constexpr (kComponents == 3) {
      hn::LoadInterleaved3(d8, pixels + i * 3, v0, v1, v2);
      hn::Store(v2, d8, p2 + i);
    } else {
      hn::LoadInterleaved4(d8, pixels + i * 4, v0, v1, v2, v3);
      hn::Store(v2, d8, p2 + i);
      hn::Store(v3, d8, p3 + i);
    }
    hn::Store(v0, d8, planes + i);
    hn::Store(v1, d8, p1 + i);
  }
}

// The pixels of whole vectors, a block at a time; returns how many it took.
template <int kComponents>
size_t AddInterleaved(const uint8_t* pixels, size_t count, SampleMoments* bands) {
  const size_t lanes = hn::Lanes(D8());
  HWY_ALIGN uint8_t planes[kComponents * kBlockPixels];
  size_t done = 0;
  while (count - done >= lanes) {
    const size_t block = std::min(kBlockPixels, (count - done) / lanes * lanes);
    SplitIntoPlanes<kComponents>(pixels + done * kComponents, block, planes);
    for (int c = 0; c < kComponents; ++c) AddBand(planes + c * block, nullptr, block, bands[c]);
    done += block;
  }
  return done;
}

void AddPixels(const uint8_t* pixels, int components, size_t count, SampleMoments* bands) {
  size_t done = 0;
  switch (components) {
    case 1:
      done = AddBand(pixels, nullptr, count, bands[0]);
      break;
    case 2:
      done = AddInterleaved<2>(pixels, count, bands);
      break;
    case 3:
      done = AddInterleaved<3>(pixels, count, bands);
      break;
    default:
      done = AddInterleaved<4>(pixels, count, bands);
      break;
  }
  ScalarMomentKernels().addPixels(pixels + done * static_cast<size_t>(components), components, count - done,
                                  bands);
}

void AddMasked(const uint8_t* samples, const uint8_t* mask, size_t count, SampleMoments& moments) {
  const size_t done = AddBand(samples, mask, count, moments);
  ScalarMomentKernels().addMasked(samples + done, mask + done, count - done, moments);
}

const MomentKernels* TargetMomentKernels() {
  static const MomentKernels kSet = {hwy::TargetName(HWY_TARGET), AddPixels, AddMasked};
  return &kSet;
}

#else

// The one-lane target has no halves to widen; the scalar reference stands in.
const MomentKernels* TargetMomentKernels() { return &ScalarMomentKernels(); }

#endif

// NOLINTNEXTLINE(google-readability-namespace-comments)
}  // namespace HWY_NAMESPACE
}  // namespace minihost
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace minihost {

HWY_EXPORT(TargetMomentKernels);

const MomentKernels& BestMomentKernels() { return *HWY_DYNAMIC_DISPATCH(TargetMomentKernels)(); }

std::vector<const MomentKernels*> RunnableVectorMomentKernels() {
  const int64_t supported = hwy::SupportedTargets();
  std::vector<const MomentKernels*> sets;
#define MINIHOST_TARGET_SET(space, target) \
  if (supported & (target)) sets.push_back(space::TargetMomentKernels());
#include "minihost/statistics/RunnableTargets-inl.h"
#undef MINIHOST_TARGET_SET
  return sets;
}

}  // namespace minihost
#endif
