#pragma once
// The kernel sets the target tests compare: each fails the test when this
// machine runs no vector set, since the comparisons would then test nothing.

#include <gtest/gtest.h>

#include <vector>

#include "jpeg/kernels/JpegKernels.h"

namespace kerneltest {

// The scalar reference first, then every vector set this machine runs.
inline std::vector<const jpegk::KernelSet*> RunnableSets() {
  const std::vector<const jpegk::KernelSet*> sets = jpegk::RunnableKernelSets();
  EXPECT_EQ(sets.front(), &jpegk::ScalarKernels());
  if (sets.size() < 2) ADD_FAILURE() << "no vector kernel set runs on this machine";
  return sets;
}

// Every vector set this machine runs, each to be compared with the reference.
inline std::vector<const jpegk::KernelSet*> VectorSets() {
  std::vector<const jpegk::KernelSet*> sets = RunnableSets();
  sets.erase(sets.begin());
  return sets;
}

}  // namespace kerneltest
