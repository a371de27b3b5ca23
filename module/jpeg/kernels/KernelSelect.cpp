// Choice of the kernel set for this machine.

#include <cstdlib>
#include <cstring>

#include "jpeg/kernels/JpegKernels.h"
#include "jpeg/kernels/VectorKernels.h"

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

}  // namespace

const KernelSet& SelectKernels() { return ScalarForced() ? ScalarKernels() : BestVectorKernels(); }

std::vector<const KernelSet*> RunnableKernelSets() {
  std::vector<const KernelSet*> sets = {&ScalarKernels()};
  for (const KernelSet* set : CompiledVectorKernels()) sets.push_back(set);
  return sets;
}

}  // namespace jpegk
