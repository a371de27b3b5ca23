#pragma once
// 32-byte-aligned heap blocks for the engine's working memory, the alignment
// the vector kernels prefer.

#include <cstddef>

namespace jpegk {

constexpr size_t kAlignment = 32;

// Null when the block cannot be had. A size of 0 still gives a valid block.
void* AlignedAllocate(size_t size);
void AlignedFree(void* block);

}  // namespace jpegk
