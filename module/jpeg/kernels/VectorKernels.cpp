// The dispatch unit of the vector kernel sets: Highway's foreach_target
// compiles this file once per SIMD target, and with it one file per stage
// (colour conversion with downsampling, DCT and quantisation, Huffman coding),
// whose kernels make up the target's KernelSet. Each kernel computes exactly
// what its scalar reference computes (same fixed-point steps, same float
// operations in the same order), so the stream does not depend on the
// target; the ends of rows that do not fill a vector are left to the scalar
// reference.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "jpeg/kernels/VectorKernels.cpp"
#ifndef HWY_DISABLED_TARGETS
#define HWY_DISABLED_TARGETS (HWY_SSSE3 | HWY_AVX3_DL)
#endif
#include "jpeg/kernels/VectorKernels.h"

#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "jpeg/kernels/ColourConvert-inl.h"
#include "jpeg/kernels/DctQuant-inl.h"
#include "jpeg/kernels/HuffmanCode-inl.h"
#include "jpeg/kernels/ScalarReference.h"

HWY_BEFORE_NAMESPACE();
namespace jpegk {
namespace HWY_NAMESPACE {

// The one-lane baseline target has none of the 128-bit operations the
// stages use; there the scalar reference stands in.
#if HWY_TARGET != HWY_SCALAR

const KernelSet* TargetKernelSet() {
  static const KernelSet kSet = {
      hwy::TargetName(HWY_TARGET), PlanarToYCbCrH2V2, ForwardDctQuant,
      ForwardDctQuantPairs,        EncodeBlocks,      EncodeMcuBlocks,
      scalar::FlushBits,
  };
  return &kSet;
}

#else

const KernelSet* TargetKernelSet() { return &ScalarKernels(); }

#endif

// NOLINTNEXTLINE(google-readability-namespace-comments)
}  // namespace HWY_NAMESPACE
}  // namespace jpegk
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace jpegk {

HWY_EXPORT(TargetKernelSet);

const KernelSet& BestVectorKernels() { return *HWY_DYNAMIC_DISPATCH(TargetKernelSet)(); }

std::vector<const KernelSet*> CompiledVectorKernels() {
  const int64_t supported = hwy::SupportedTargets();
  std::vector<const KernelSet*> sets;
  const auto add = [&](int64_t target, const KernelSet* set) {
    if (supported & target) sets.push_back(set);
  };
#if HWY_TARGETS & HWY_AVX3
  add(HWY_AVX3, N_AVX3::TargetKernelSet());
#endif
#if HWY_TARGETS & HWY_AVX2
  add(HWY_AVX2, N_AVX2::TargetKernelSet());
#endif
#if HWY_TARGETS & HWY_SSE4
  add(HWY_SSE4, N_SSE4::TargetKernelSet());
#endif
#if HWY_TARGETS & HWY_SVE2_128
  add(HWY_SVE2_128, N_SVE2_128::TargetKernelSet());
#endif
#if HWY_TARGETS & HWY_SVE_256
  add(HWY_SVE_256, N_SVE_256::TargetKernelSet());
#endif
#if HWY_TARGETS & HWY_SVE2
  add(HWY_SVE2, N_SVE2::TargetKernelSet());
#endif
#if HWY_TARGETS & HWY_SVE
  add(HWY_SVE, N_SVE::TargetKernelSet());
#endif
#if HWY_TARGETS & HWY_NEON
  add(HWY_NEON, N_NEON::TargetKernelSet());
#endif
#if HWY_TARGETS & HWY_EMU128
  add(HWY_EMU128, N_EMU128::TargetKernelSet());
#endif
  return sets;
}

}  // namespace jpegk
#endif
