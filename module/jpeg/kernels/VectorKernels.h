#pragma once
// The vector kernel sets compiled from VectorKernels.cpp, one per SIMD target.

#include <vector>

#include "jpeg/kernels/JpegKernels.h"

namespace jpegk {

// The set of the best target this machine runs.
const KernelSet& BestVectorKernels();
// Every compiled vector set this machine runs, best first.
std::vector<const KernelSet*> CompiledVectorKernels();

}  // namespace jpegk
