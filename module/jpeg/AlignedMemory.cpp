#include "jpeg/AlignedMemory.h"

#include <cstdlib>
#include <limits>

namespace jpegk {

void* AlignedAllocate(size_t size) {
  if (size > std::numeric_limits<size_t>::max() - kAlignment) return nullptr;
  // aligned_alloc wants a multiple of the alignment.
  const size_t rounded = (size + kAlignment - 1) / kAlignment * kAlignment;
  return std::aligned_alloc(kAlignment, rounded == 0 ? kAlignment : rounded);
}

void AlignedFree(void* block) { std::free(block); }

}  // namespace jpegk
