#pragma once
// The Huffman coder's bits not yet written, carried from block to block within a scan.

#include "jpeg/kernels/JpegKernels.h"

class CJPEGEncoderHuffmanState {
 public:
  CJPEGEncoderHuffmanState() = default;
  CJPEGEncoderHuffmanState(const CJPEGEncoderHuffmanState&) = delete;
  CJPEGEncoderHuffmanState& operator=(const CJPEGEncoderHuffmanState&) = delete;
  virtual ~CJPEGEncoderHuffmanState();

  // Replaces any state with a new, reset one: 0, or -6.
  int AllocateState();
  void Free();

  jpegk::HuffmanCoderState* state = nullptr;
};
