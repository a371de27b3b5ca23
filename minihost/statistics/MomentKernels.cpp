// The vector moment kernels: Highway's foreach_target compiles this file once
// per SIMD target. Sums go through SumsOf8 into 64-bit lanes, squares through
// 16-bit products summed in pairs into 32-bit lanes, which are emptied into
// the 64-bit totals before they can overflow; every sum is exact, so each
// target gives the scalar reference's totals. The pixels left over after the
// last full vector go to the scalar reference.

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

// Each 32-bit lane gains at most 4 * 255^2 per vector: 4096 vectors stay below 2^31.
constexpr size_t kVectorsPerEmptying = 4096;

// The running lanes of one band.
struct Running {
  hn::VFromD<D64> sum;
  hn::VFromD<D32> squares;
  hn::VFromD<D8> minimum, maximum;
};

Running Start() {
  const D8 d8;
  return {hn::Zero(D64()), hn::Zero(D32()), hn::Set(d8, 255), hn::Zero(d8)};
}

HWY_INLINE void Accumulate(hn::VFromD<D8> kept, hn::VFromD<D8> forMinimum, Running& running) {
  const D16 d16;
  const D32 d32;
  const hn::Half<D8> half;
  running.sum = hn::Add(running.sum, hn::SumsOf8(kept));
  const auto lower = hn::PromoteTo(d16, hn::LowerHalf(half, kept));
  const auto upper = hn::PromoteTo(d16, hn::UpperHalf(half, kept));
  auto unused = hn::Zero(d32);
  running.squares = hn::ReorderWidenMulAccumulate(d32, lower, lower, running.squares, unused);
  unused = hn::Zero(d32);
  running.squares = hn::ReorderWidenMulAccumulate(d32, upper, upper, running.squares, unused);
  running.minimum = hn::Min(running.minimum, forMinimum);
  running.maximum = hn::Max(running.maximum, kept);
}

// Moves the squares' lanes into the band's total.
void EmptySquares(Running& running, SampleMoments& band) {
  const D32 d32;
  HWY_ALIGN int32_t lanes[hn::MaxLanes(d32)];
  hn::Store(running.squares, d32, lanes);
  for (size_t i = 0; i < hn::Lanes(d32); ++i) band.squares += static_cast<uint64_t>(lanes[i]);
  running.squares = hn::Zero(d32);
}

void Finish(Running& running, uint64_t counted, SampleMoments& band) {
  const D8 d8;
  const D64 d64;
  EmptySquares(running, band);
  HWY_ALIGN uint64_t sums[hn::MaxLanes(d64)];
  hn::Store(running.sum, d64, sums);
  for (size_t i = 0; i < hn::Lanes(d64); ++i) band.sum += sums[i];
  if (counted == 0) return;
  HWY_ALIGN uint8_t minimum[hn::MaxLanes(d8)], maximum[hn::MaxLanes(d8)];
  hn::Store(running.minimum, d8, minimum);
  hn::Store(running.maximum, d8, maximum);
  for (size_t i = 0; i < hn::Lanes(d8); ++i) {
    band.minimum = std::min(band.minimum, minimum[i]);
    band.maximum = std::max(band.maximum, maximum[i]);
  }
  band.count += counted;
}

template <int kComponents>
size_t AddVectorsOf(const uint8_t* pixels, size_t count, SampleMoments* bands) {
  const D8 d8;
  const size_t lanes = hn::Lanes(d8);
  Running running[kComponents];
  for (Running& r : running) r = Start();
  size_t i = 0, sinceEmptying = 0;
  for (; i + lanes <= count; i += lanes) {
    hn::VFromD<D8> v[4];
    if (kComponents == 1) v[0] = hn::LoadU(d8, pixels + i);
    if (kComponents == 2) hn::LoadInterleaved2(d8, pixels + i * 2, v[0], v[1]);
    if (kComponents == 3) hn::LoadInterleaved3(d8, pixels + i * 3, v[0], v[1], v[2]);
    if (kComponents == 4) hn::LoadInterleaved4(d8, pixels + i * 4, v[0], v[1], v[2], v[3]);
    for (int c = 0; c < kComponents; ++c) Accumulate(v[c], v[c], running[c]);
    if (++sinceEmptying == kVectorsPerEmptying) {
      for (int c = 0; c < kComponents; ++c) EmptySquares(running[c], bands[c]);
      sinceEmptying = 0;
    }
  }
  for (int c = 0; c < kComponents; ++c) Finish(running[c], i, bands[c]);
  return i;
}

void AddPixels(const uint8_t* pixels, int components, size_t count, SampleMoments* bands) {
  size_t done = 0;
  switch (components) {
    case 1:
      done = AddVectorsOf<1>(pixels, count, bands);
      break;
    case 2:
      done = AddVectorsOf<2>(pixels, count, bands);
      break;
    case 3:
      done = AddVectorsOf<3>(pixels, count, bands);
      break;
    default:
      done = AddVectorsOf<4>(pixels, count, bands);
      break;
  }
  ScalarMomentKernels().addPixels(pixels + done * static_cast<size_t>(components), components, count - done,
                                  bands);
}

void AddMasked(const uint8_t* samples, const uint8_t* mask, size_t count, SampleMoments& moments) {
  const D8 d8;
  const size_t lanes = hn::Lanes(d8);
  Running running = Start();
  uint64_t counted = 0;
  size_t i = 0, sinceEmptying = 0;
  const auto none = hn::Zero(d8), full = hn::Set(d8, 255);
  for (; i + lanes <= count; i += lanes) {
    const auto valid = hn::Ne(hn::LoadU(d8, mask + i), none);
    const auto v = hn::LoadU(d8, samples + i);
    Accumulate(hn::IfThenElseZero(valid, v), hn::IfThenElse(valid, v, full), running);
    counted += hn::CountTrue(d8, valid);
    if (++sinceEmptying == kVectorsPerEmptying) {
      EmptySquares(running, moments);
      sinceEmptying = 0;
    }
  }
  Finish(running, counted, moments);
  ScalarMomentKernels().addMasked(samples + i, mask + i, count - i, moments);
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
#if HWY_TARGETS & HWY_AVX3
  if (supported & HWY_AVX3) sets.push_back(N_AVX3::TargetMomentKernels());
#endif
#if HWY_TARGETS & HWY_AVX2
  if (supported & HWY_AVX2) sets.push_back(N_AVX2::TargetMomentKernels());
#endif
#if HWY_TARGETS & HWY_SSE4
  if (supported & HWY_SSE4) sets.push_back(N_SSE4::TargetMomentKernels());
#endif
#if HWY_TARGETS & HWY_EMU128
  if (supported & HWY_EMU128) sets.push_back(N_EMU128::TargetMomentKernels());
#endif
  return sets;
}

}  // namespace minihost
#endif
