#pragma once
// The Huffman coder's bits not yet written, carried from block to block within a scan.

#include "jpeg/JpegCodes.h"
#include "jpeg/kernels/JpegKernels.h"

class CJPEGEncoderHuffmanState {
 public:
  CJPEGEncoderHuffmanState() = default;
  CJPEGEncoderHuffmanState(const CJPEGEncoderHuffmanState&) = delete;
  CJPEGEncoderHuffmanState& operator=(const CJPEGEncoderHuffmanState&) = delete;
  virtual ~CJPEGEncoderHuffmanState();

  // Replaces any state with a new, reset one: Ok, or OutOfMemory.
  JpegStatus AllocateState();
  void Free();

  jpegk::HuffmanCoderState* state = nullptr;
};
