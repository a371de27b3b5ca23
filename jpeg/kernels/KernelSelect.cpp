// Choice of the kernel set for this machine.

#include <cstdlib>
#include <cstring>

#include "jpeg/kernels/JpegKernels.h"

namespace jpegk {
namespace {

// The build option fixes the scalar set; otherwise a non-empty environment
// variable EXPORTFORMATS_FORCE_SCALAR other than "0" asks for it.
bool ScalarForced() {
#if defined(EXPORTFORMATS_FORCE_SCALAR)
  return true;
#else
  const char* value = std::getenv("EXPORTFORMATS_FORCE_SCALAR");
  return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
#endif
}

// The best of the kernel sets compiled into the build that this machine runs.
// The scalar set is the only one compiled in at present.
const KernelSet& BestKernels() { return ScalarKernels(); }

}  // namespace

const KernelSet& SelectKernels() { return ScalarForced() ? ScalarKernels() : BestKernels(); }

}  // namespace jpegk
