// The scalar reference kernel set.

#include "jpeg/kernels/ScalarReference.h"

namespace jpegk {

// Fills the kernel slots by position with the scalar functions, in one constant set built on first
// call and shared by reference.
const KernelSet& ScalarKernels() {
  static const KernelSet kScalar = {
      "scalar",
      scalar::PlanarToYCbCrH2V2,
      scalar::ForwardDctQuant,
      scalar::ForwardDctQuantPairs,
      scalar::EncodeBlocks,
      scalar::EncodeMcuBlocks,
      scalar::FlushBits,
  };
  return kScalar;
}

}  // namespace jpegk
