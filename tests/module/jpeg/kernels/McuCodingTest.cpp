// Coding the blocks of interleaved MCUs in one call: each block with its
// component's tables and predictor, the same stream and stopping points as
// coding them one by one, on every kernel set.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "jpeg/JpegBaseTables.h"
#include "jpeg/kernels/JpegKernels.h"
#include "jpeg/kernels/ScalarReference.h"
#include "tests/module/jpeg/kernels/CodedRuns.h"
#include "tests/module/jpeg/kernels/KernelSets.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A 4:2:0 MCU: four luminance blocks, then one block of each chrominance
// component, the two sharing the chrominance tables but not a predictor.
int Build(const jpegk::HuffmanLists& lists, jpegk::HuffmanCoderTable* table) {
  return jpegk::BuildHuffmanCoderTable(lists.bits, lists.values, table);
}

struct Mcu420 {
  jpegk::HuffmanCoderTable dcLuma, acLuma, dcChroma, acChroma;
  int16_t lastDc[3] = {0, 0, 0};
  jpegk::McuCoding coding{};

  // withoutChromaEob leaves EOB out of the chrominance AC table.
  explicit Mcu420(bool withoutChromaEob) {
    EXPECT_EQ(Build(jpegk::kDcLuminance, &dcLuma), 0);
    EXPECT_EQ(Build(jpegk::kAcLuminance, &acLuma), 0);
    EXPECT_EQ(Build(jpegk::kDcChrominance, &dcChroma), 0);
    if (withoutChromaEob) {
      // EOB is the first code of length 2: the list from the second code on
      // is still a valid code.
      jpegk::HuffmanLists lists = jpegk::kAcChrominance;
      EXPECT_EQ(lists.values[0], 0x00);
      --lists.bits[1];
      EXPECT_EQ(jpegk::BuildHuffmanCoderTable(lists.bits, lists.values + 1, &acChroma), 0);
      EXPECT_EQ(acChroma.length[0x00], 0);
    } else {
      EXPECT_EQ(Build(jpegk::kAcChrominance, &acChroma), 0);
    }
    coding.blockCount = 6;
    for (int b = 0; b < 4; ++b) coding.block[b] = {&dcLuma, &acLuma, &lastDc[0]};
    coding.block[4] = {&dcChroma, &acChroma, &lastDc[1]};
    coding.block[5] = {&dcChroma, &acChroma, &lastDc[2]};
  }
  Mcu420(const Mcu420&) = delete;
  Mcu420& operator=(const Mcu420&) = delete;
};

// Sparse blocks as a photograph gives, dense ones with large values (FF bytes
// and long codes), empty ones; with bad, a few AC values beyond the baseline
// categories.
std::vector<int16_t> Blocks(int count, bool bad) {
  std::mt19937 random(7);
  std::vector<int16_t> blocks(64 * static_cast<size_t>(count), 0);
  for (int b = 0; b < count; ++b) {
    int16_t* block = blocks.data() + 64 * b;
    block[0] = static_cast<int16_t>(static_cast<int>(random() % 2047) - 1023);
    const int kind = b % 5;
    const int nonZero = kind == 0 ? 0 : kind == 4 ? 60 : static_cast<int>(random() % 12);
    const int limit = kind == 4 ? 1023 : 20;
    for (int i = 0; i < nonZero; ++i) {
      block[1 + random() % 63] = static_cast<int16_t>(static_cast<int>(random() % (2 * limit + 1)) - limit);
    }
    if (bad && b % 97 == 50) block[63] = 2000;
  }
  return blocks;
}

struct Coded {
  kerneltest::CodedRuns runs;
  std::array<int16_t, 3> lastDc{};
};

// Runs of runLength MCUs from the first block of an MCU on, coded into a
// buffer of the given capacity that is emptied whenever a call stops short.
// With oneByOne, the scalar reference's EncodeBlock codes each block instead.
Coded Code(const jpegk::KernelSet& set, const std::vector<int16_t>& blocks, int capacity, int runLength,
           bool oneByOne, bool withoutChromaEob = false) {
  Mcu420 mcu(withoutChromaEob);
  Coded coded;
  const int perMcu = mcu.coding.blockCount;
  coded.runs = kerneltest::CodeInRuns(
      set, static_cast<int>(blocks.size() / 64), runLength * perMcu, capacity,
      [&](int first, int count, uint8_t* buffer, int room, int* position, jpegk::HuffmanCoderState* state) {
        if (oneByOne) {
          const jpegk::McuCoding::Block& block = mcu.coding.block[first % perMcu];
          return jpegk::scalar::EncodeBlock(blocks.data() + 64 * first, buffer, room, position, block.lastDc,
                                            block.dc, block.ac, state) == 0
                     ? 1
                     : 0;
        }
        return set.encodeMcuBlocks(blocks.data() + 64 * first, count, &mcu.coding, first % perMcu, buffer,
                                   room, position, state);
      });
  for (int i = 0; i < 3; ++i) coded.lastDc[i] = mcu.lastDc[i];
  return coded;
}

TEST(EncodeMcuBlocks, CodesEachBlockWithItsComponentsTablesAndPredictor) {
  const std::vector<int16_t> blocks = Blocks(6 * 200, false);
  const Coded want = Code(jpegk::ScalarKernels(), blocks, 1 << 20, 1, true);
  ASSERT_EQ(want.runs.badSymbol, 0);
  for (const jpegk::KernelSet* set : kerneltest::RunnableSets()) {
    for (int runLength : {1, 3, 200}) {
      const Coded have = Code(*set, blocks, 1 << 20, runLength, false);
      EXPECT_EQ(have.runs.stream, want.runs.stream) << set->target << " run " << runLength;
      EXPECT_EQ(have.lastDc, want.lastDc) << set->target << " run " << runLength;
    }
  }
}

TEST(EncodeMcuBlocks, StopsForRoomWhereTheReferenceDoesAndGoesOnMidMcu) {
  for (bool bad : {false, true}) {
    const std::vector<int16_t> blocks = Blocks(6 * 150, bad);
    for (int capacity : {jpegk::kMaxCodedBlockBytes + 1, jpegk::kMaxCodedBlockBytes + 3, 700, 4096}) {
      const Coded want = Code(jpegk::ScalarKernels(), blocks, capacity, 8, false);
      EXPECT_EQ(want.runs.stream, Code(jpegk::ScalarKernels(), blocks, capacity, 8, true).runs.stream);
      EXPECT_EQ(want.runs.badSymbol, bad ? 1 : 0);
      for (const jpegk::KernelSet* set : kerneltest::RunnableSets()) {
        const Coded have = Code(*set, blocks, capacity, 8, false);
        const std::string what = std::string(set->target) + " capacity " + std::to_string(capacity) +
                                 (bad ? " with bad symbols" : "");
        EXPECT_EQ(have.runs.stream, want.runs.stream) << what;
        EXPECT_EQ(have.runs.counts, want.runs.counts) << what;
        EXPECT_EQ(have.lastDc, want.lastDc) << what;
        EXPECT_EQ(have.runs.badSymbol, want.runs.badSymbol) << what;
      }
    }
  }
}

TEST(EncodeMcuBlocks, CodesWithATableWithoutEobAsTheReference) {
  const std::vector<int16_t> blocks = Blocks(6 * 40, false);
  const Coded want = Code(jpegk::ScalarKernels(), blocks, 1 << 20, 1, true, true);
  EXPECT_EQ(want.runs.badSymbol, 1);
  for (const jpegk::KernelSet* set : kerneltest::RunnableSets()) {
    const Coded have = Code(*set, blocks, 1 << 20, 8, false, true);
    EXPECT_EQ(have.runs.stream, want.runs.stream) << set->target;
    EXPECT_EQ(have.runs.badSymbol, want.runs.badSymbol) << set->target;
  }
}

}  // namespace
