#pragma once
// The RGB pixels libjpeg shows for a row of a YCbCr JPEG whose chroma is
// sampled 2x2 (4:2:0), worked out from the component planes as libjpeg's
// defaults do it: smooth ("fancy") upsampling, a triangle filter over the two
// nearest chroma rows and columns, then its fixed-point YCbCr to RGB. One
// vector kernel set per SIMD target computes exactly what the scalar
// reference computes.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace minihost {

// One output row: its luma, the chroma rows nearest to it (near) and next
// nearest (far: the row above for an even output row, below for an odd one),
// each of chromaWidth = (width + 1) / 2 samples with one more readable on
// either side (index -1 the same as 0, index chromaWidth as chromaWidth - 1).
struct ColourRow {
  const uint8_t* luma;
  const uint8_t *cbNear, *cbFar, *crNear, *crFar;
  size_t width;
};

struct ColourKernels {
  const char* target;
  // The pixels of row from chroma column begin to end (2 * begin to
  // min(2 * end, width)) into red, green and blue, in an order of the kernel's
  // choosing that is the same for all three.
  void (*convert)(const ColourRow& row, size_t begin, size_t end, uint8_t* red, uint8_t* green,
                  uint8_t* blue);
};

const ColourKernels& ScalarColourKernels();
// The vector set of the best target this processor runs.
const ColourKernels& BestColourKernels();
// Every vector set compiled in that this processor runs, best first.
std::vector<const ColourKernels*> RunnableVectorColourKernels();

}  // namespace minihost
