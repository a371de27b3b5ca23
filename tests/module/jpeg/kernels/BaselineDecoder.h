/*
 * Turns entropy-coded bytes back into blocks of quantised coefficients. The BaselineDecoder
 * constructor strips the stuffing and spreads the bytes into single bits; DecodeBlock then
 * consumes them through one cursor, so blocks must be asked for in coded order, each with the
 * tables and DC predictor of its component. The caller owns the predictor, which has to start at
 * the value the coder started from. The first error sticks: later DecodeBlock calls return false,
 * and error() says what went wrong and where.
 */
#pragma once
// A plain baseline Huffman decoder for the coder tests, written from T.81
// F.2.2 (DECODE with MINCODE/MAXCODE/VALPTR, RECEIVE and EXTEND) and B.1.1.5
// (byte stuffing). It shares nothing with the coder under test.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/module/jpeg/kernels/StandardTables.h"

namespace kerneltest {

class HuffmanDecodeTable {
 public:
  // Codes are assigned in canonical order, counting up within a length and doubling when the
  // length grows. With no 1-bit, one 2-bit and five 3-bit codes, length 2 gets code 0 and length 3
  // gets codes 2 to 6, whose values start at index 1.
  HuffmanDecodeTable(const uint8_t bits[16], const uint8_t* values) {
    int k = 0;
    int code = 0;
    for (int length = 1; length <= 16; ++length) {
      valuePointer_[length] = k;
      minCode_[length] = code;
      code += bits[length - 1];
      k += bits[length - 1];
      // -1 marks a length without codes: the code being read is never negative, so it can't match
      // there.
      maxCode_[length] = bits[length - 1] ? code - 1 : -1;
      code <<= 1;
    }
    values_.assign(values, values + k);
  }

  int minCode(int length) const { return minCode_[length]; }
  int maxCode(int length) const { return maxCode_[length]; }
  int value(int length, int code) const { return values_[valuePointer_[length] + code - minCode_[length]]; }

 private:
  std::array<int, 17> minCode_{}, maxCode_{}, valuePointer_{};
  std::vector<uint8_t> values_;
};

class BaselineDecoder {
 public:
  // Removes the 00 after every FF; a FF followed by anything else is an error.
  explicit BaselineDecoder(const std::vector<uint8_t>& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      for (int bit = 7; bit >= 0; --bit) bits_.push_back((bytes[i] >> bit) & 1);
      if (bytes[i] == 0xFF) {
        if (i + 1 >= bytes.size() || bytes[i + 1] != 0x00) {
          error_ = "FF at byte " + std::to_string(i) + " not followed by 00";
          return;
        }
        ++i;
      }
    }
  }

  // Decodes one block into natural order, predicting DC from *lastDc.
  bool DecodeBlock(const HuffmanDecodeTable& dc, const HuffmanDecodeTable& ac, int* lastDc,
                   std::array<int, 64>* block) {
    block->fill(0);
    const std::array<int, 64> order = ZigzagOrder();
    int category = 0;
    if (!Decode(dc, &category)) return false;
    int difference = 0;
    if (!Receive(category, &difference)) return false;
    *lastDc += difference;
    (*block)[0] = *lastDc;
    for (int k = 1; k < 64;) {
      int symbol = 0;
      if (!Decode(ac, &symbol)) return false;
      const int run = symbol >> 4, size = symbol & 15;
      if (size == 0) {
        if (run != 15) return true;  // EOB
        k += 16;
        continue;
      }
      k += run;
      // Checked before order[k] is read: k = 60 with a run of 5 gives 65, past the 64 entries.
      if (k > 63) return Fail("run past the end of the block");
      int value = 0;
      if (!Receive(size, &value)) return false;
      (*block)[order[k++]] = value;
    }
    return true;
  }

  // Bits left after the last block: fewer than 8, all 1.
  bool OnlyPaddingLeft() const {
    const size_t left = bits_.size() - next_;
    if (left >= 8) return false;
    for (size_t i = next_; i < bits_.size(); ++i) {
      if (bits_[i] != 1) return false;
    }
    return true;
  }

  const std::string& error() const { return error_; }

 private:
  bool Fail(const std::string& message) {
    if (error_.empty()) error_ = message + " at bit " + std::to_string(next_);
    return false;
  }

  bool NextBit(int* bit) {
    if (!error_.empty()) return false;
    if (next_ >= bits_.size()) return Fail("out of data");
    *bit = bits_[next_++];
    return true;
  }

  bool Decode(const HuffmanDecodeTable& table, int* symbol) {
    int code = 0;
    for (int length = 1; length <= 16; ++length) {
      int bit = 0;
      if (!NextBit(&bit)) return false;
      code = (code << 1) | bit;
      // Comparing with the maximum is enough: the prefix of a longer code lies above all codes of
      // the prefix's own length, so the first length that fits is the right one.
      if (code <= table.maxCode(length)) {
        *symbol = table.value(length, code);
        return true;
      }
    }
    return Fail("no code matches");
  }

  // RECEIVE(size) followed by EXTEND.
  bool Receive(int size, int* value) {
    // With size 3, the bits 010 are 2, below 4, and give 2 - 8 + 1 = -5; 101 is 5 and stays 5.
    // Size 0 reads nothing and gives 0.
    int bits = 0;
    for (int i = 0; i < size; ++i) {
      int bit = 0;
      if (!NextBit(&bit)) return false;
      bits = (bits << 1) | bit;
    }
    *value = size > 0 && bits < (1 << (size - 1)) ? bits - (1 << size) + 1 : bits;
    return true;
  }

  std::vector<int> bits_;
  size_t next_ = 0;
  std::string error_;
};

}  // namespace kerneltest
