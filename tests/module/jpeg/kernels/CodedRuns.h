#pragma once
// Blocks coded in runs into a small buffer that is emptied whenever a call
// stops short for room, as the engine does, then flushed: the whole stream,
// the number of blocks each call coded, and the scan's bad-symbol flag.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "jpeg/kernels/JpegKernels.h"

namespace kerneltest {

struct CodedRuns {
  std::vector<uint8_t> stream;
  std::vector<int> counts;
  int badSymbol = 0;
};

// Codes total blocks, runLength per run, through
// codeSome(block, count, buffer, capacity, &position, &state), which codes up
// to count blocks from block on and returns how many; flushes with set's
// flushBits and checks that nothing was written past capacity.
template <class CodeSome>
CodedRuns CodeInRuns(const jpegk::KernelSet& set, int total, int runLength, int capacity, CodeSome codeSome) {
  CodedRuns coded;
  jpegk::HuffmanCoderState state;
  jpegk::ResetHuffmanCoderState(&state);
  std::vector<uint8_t> buffer(capacity + 64, 0xEE);
  int position = 0;
  for (int first = 0; first < total; first += runLength) {
    const int count = std::min(runLength, total - first);
    for (int done = 0; done < count;) {
      if (capacity - position <= jpegk::kMaxCodedBlockBytes) {
        coded.stream.insert(coded.stream.end(), buffer.begin(), buffer.begin() + position);
        position = 0;
      }
      const int n = codeSome(first + done, count - done, buffer.data(), capacity, &position, &state);
      coded.counts.push_back(n);
      if (n == 0) return coded;
      done += n;
    }
  }
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + capacity, buffer.end()), std::vector<uint8_t>(64, 0xEE))
      << set.target << " wrote past capacity";
  buffer.resize(capacity);
  EXPECT_EQ(set.flushBits(buffer.data(), capacity, &position, &state), state.badSymbol ? -1 : 0);
  coded.stream.insert(coded.stream.end(), buffer.begin(), buffer.begin() + position);
  coded.badSymbol = state.badSymbol;
  return coded;
}

}  // namespace kerneltest
