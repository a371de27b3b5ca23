#pragma once
// An owning, 32-byte-aligned byte buffer.

#include <cstddef>
#include <cstdint>

#include "jpeg/JpegCodes.h"

class CMemoryBuffer {
 public:
  CMemoryBuffer() = default;
  CMemoryBuffer(const CMemoryBuffer&) = delete;
  CMemoryBuffer& operator=(const CMemoryBuffer&) = delete;
  virtual ~CMemoryBuffer();

  // Replaces any previous block with a cleared one of the given number of
  // bytes: Ok, or OutOfMemory (size 0, no block) when the memory cannot be had.
  JpegStatus Allocate(size_t bytes);
  void Free();

  size_t size = 0;
  uint8_t* data = nullptr;
};
