/*
 * Owns the coder state as one aligned block. AllocateState frees the former block before taking a
 * new one, and Free nulls the pointer, so it can be called repeatedly.
 */
#include "jpeg/CJPEGEncoderHuffmanState.h"

#include "jpeg/AlignedMemory.h"
#include "jpeg/JpegCodes.h"

CJPEGEncoderHuffmanState::~CJPEGEncoderHuffmanState() { Free(); }

JpegStatus CJPEGEncoderHuffmanState::AllocateState() {
  Free();
  state = static_cast<jpegk::HuffmanCoderState*>(jpegk::AlignedAllocate(sizeof(jpegk::HuffmanCoderState)));
  if (state == nullptr) return JpegStatus::OutOfMemory;
  jpegk::ResetHuffmanCoderState(state);
  return JpegStatus::Ok;
}

void CJPEGEncoderHuffmanState::Free() {
  jpegk::AlignedFree(state);
  state = nullptr;
}
