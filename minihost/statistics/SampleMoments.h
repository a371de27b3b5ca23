#pragma once
// The moments of 8-bit samples: their count, sum and sum of squares, exact in
// 64-bit integers, and their extremes, from planes or from interleaved
// pixels, with or without a mask. One vector kernel set per SIMD target
// computes exactly what the scalar reference computes.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace minihost {

struct SampleMoments {
  uint64_t count = 0, sum = 0, squares = 0;
  uint8_t minimum = 255, maximum = 0;  // of the counted samples; meaningless while count is 0

  // Adds the samples other counted.
  void Merge(const SampleMoments& other);
};

struct MomentKernels {
  const char* target;
  // count pixels of components interleaved samples (1 to 4), component c into bands[c].
  void (*addPixels)(const uint8_t* pixels, int components, size_t count, SampleMoments* bands);
  // The samples whose mask byte is not 0.
  void (*addMasked)(const uint8_t* samples, const uint8_t* mask, size_t count, SampleMoments& moments);
};

const MomentKernels& ScalarMomentKernels();
// The vector set of the best target this processor runs.
const MomentKernels& BestMomentKernels();
// Every vector set compiled in that this processor runs, best first.
std::vector<const MomentKernels*> RunnableVectorMomentKernels();

}  // namespace minihost
