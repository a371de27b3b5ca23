#include "jpeg/CMemoryBuffer.h"

#include <cstring>

#include "jpeg/AlignedMemory.h"
#include "jpeg/JpegCodes.h"

CMemoryBuffer::~CMemoryBuffer() { Free(); }

JpegStatus CMemoryBuffer::Allocate(size_t bytes) {
  Free();
  data = static_cast<uint8_t*>(jpegk::AlignedAllocate(bytes));
  if (data == nullptr) return JpegStatus::OutOfMemory;
  // Cleared so that no plane is ever read before it was written.
  std::memset(data, 0, bytes);
  size = bytes;
  return JpegStatus::Ok;
}

void CMemoryBuffer::Free() {
  jpegk::AlignedFree(data);
  data = nullptr;
  size = 0;
}
