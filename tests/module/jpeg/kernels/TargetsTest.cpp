// Every kernel set this machine runs against the scalar reference, byte for
// byte, over row widths that do and do not fill whole vectors and over
// contents from smooth to extreme; and the exactness of the quantisation step.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "jpeg/kernels/JpegKernels.h"
#include "jpeg/kernels/ScalarReference.h"
#include "tests/module/jpeg/kernels/CodedRuns.h"
#include "tests/module/jpeg/kernels/KernelSets.h"
#include "tests/module/jpeg/kernels/StandardTables.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Noise, smooth ramps and runs of the extremes 0 and 255, mixed per row.
Bytes Pixels(size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes pixels(count);
  for (size_t i = 0; i < count; ++i) {
    switch ((i / 97) % 4) {
      case 0:
        pixels[i] = static_cast<uint8_t>(random());
        break;
      case 1:
        pixels[i] = static_cast<uint8_t>(i * 3);
        break;
      case 2:
        pixels[i] = random() % 2 ? 255 : 0;
        break;
      default:
        pixels[i] = static_cast<uint8_t>(128 + static_cast<int>(random() % 9) - 4);
        break;
    }
  }
  return pixels;
}

const int kWidths[] = {1, 2, 3, 7, 8, 15, 16, 17, 31, 32, 33, 47, 63, 64, 65, 95, 127, 128, 129, 250, 1001};

TEST(KernelTargets, ThereIsAVectorSetOnThisMachine) {
  const std::vector<const jpegk::KernelSet*> sets = kerneltest::VectorSets();
  ASSERT_FALSE(sets.empty());
  for (const jpegk::KernelSet* set : sets) std::printf("vector kernel set: %s\n", set->target);
  // A set that runs here is the one selected (the best one where Highway
  // dispatches at run time; without that, as with clang on Arm, the build's
  // baseline target), unless the build or the environment asks for the
  // scalar one.
  const jpegk::KernelSet* selected = &jpegk::SelectKernels();
  EXPECT_TRUE(std::find(sets.begin(), sets.end(), selected) != sets.end() ||
              selected == &jpegk::ScalarKernels())
      << selected->target;
}

// Two rows of three planes through a kernel set: Y rows, Cb and Cr, each
// with guard bytes after it.
struct ConvertedRows {
  Bytes y[2], cb, cr;

  ConvertedRows(const jpegk::KernelSet& set, const Bytes (&planes)[2][3], int width, int outWidth)
      : y{Bytes(width + 4, 0xEE), Bytes(width + 4, 0xEE)}, cb(outWidth + 4, 0xEE), cr(outWidth + 4, 0xEE) {
    const uint8_t* const rgb[2][3] = {{planes[0][0].data(), planes[0][1].data(), planes[0][2].data()},
                                      {planes[1][0].data(), planes[1][1].data(), planes[1][2].data()}};
    uint8_t* const rows[2] = {y[0].data(), y[1].data()};
    set.planarToYCbCrH2V2(rgb, width, rows, outWidth, cb.data(), cr.data());
  }
};

void ExpectSameRows(const ConvertedRows& have, const ConvertedRows& want, const std::string& what) {
  for (int k = 0; k < 2; ++k) EXPECT_EQ(have.y[k], want.y[k]) << what << " Y row " << k;
  EXPECT_EQ(have.cb, want.cb) << what << " Cb";
  EXPECT_EQ(have.cr, want.cr) << what << " Cr";
}

// Widths that do and do not fill vectors, output rows that end with the
// image's columns and far beyond them, two different rows and the same row
// twice (as the last row of a strip is taken).
TEST(KernelTargets, PlanarToYCbCrH2V2MatchesTheReference) {
  for (const jpegk::KernelSet* set : kerneltest::VectorSets()) {
    for (int width : kWidths) {
      Bytes planes[2][3];
      for (int k = 0; k < 2; ++k) {
        for (int p = 0; p < 3; ++p) planes[k][p] = Pixels(width, 10 * k + p + width);
      }
      for (bool sameRows : {false, true}) {
        if (sameRows) {
          for (int p = 0; p < 3; ++p) planes[1][p] = planes[0][p];
        }
        for (int extra : {0, 1, 9}) {
          const int outWidth = (width + 1) / 2 + extra;
          ExpectSameRows(ConvertedRows(*set, planes, width, outWidth),
                         ConvertedRows(jpegk::ScalarKernels(), planes, width, outWidth),
                         std::string(set->target) + " width " + std::to_string(width) + " outWidth " +
                             std::to_string(outWidth));
        }
      }
    }
  }
}

// Every RGB triple, each pixel twice in both rows: each 2×2 mean is then one
// pixel's chroma, so that every conversion is compared, not only means.
TEST(KernelTargets, PlanarToYCbCrH2V2MatchesTheReferenceForEveryRgbTriple) {
  constexpr int kWidth = 2 << 16;
  Bytes planes[2][3];
  for (const jpegk::KernelSet* set : kerneltest::VectorSets()) {
    for (int r = 0; r < 256; ++r) {
      for (Bytes& plane : planes[0]) plane.resize(kWidth);
      for (int i = 0; i < kWidth; ++i) {
        planes[0][0][i] = static_cast<uint8_t>(r);
        planes[0][1][i] = static_cast<uint8_t>(i >> 9);
        planes[0][2][i] = static_cast<uint8_t>(i >> 1);
      }
      for (int p = 0; p < 3; ++p) planes[1][p] = planes[0][p];
      const ConvertedRows have(*set, planes, kWidth, kWidth / 2);
      const ConvertedRows want(jpegk::ScalarKernels(), planes, kWidth, kWidth / 2);
      ASSERT_TRUE(have.y[0] == want.y[0] && have.y[1] == want.y[1] && have.cb == want.cb &&
                  have.cr == want.cr)
          << set->target << " red " << r;
    }
  }
}

TEST(KernelTargets, ForwardDctQuantMatchesTheReference) {
  std::array<uint8_t, 64> ones, coarse;
  ones.fill(1);
  coarse.fill(255);
  const std::array<uint8_t, 64> tables[] = {
      ones,
      coarse,
      kerneltest::ScaledZigzag(kerneltest::kLuminanceQuant, 87),
      kerneltest::ScaledZigzag(kerneltest::kChrominanceQuant, 87),
      kerneltest::ScaledZigzag(kerneltest::kLuminanceQuant, 50),
      kerneltest::ScaledZigzag(kerneltest::kLuminanceQuant, 95),
  };
  constexpr int kStep = 8 * 40 + 3;  // 40 blocks side by side, rows not vector-aligned
  const Bytes image = Pixels(kStep * 8, 7);
  for (const jpegk::KernelSet* set : kerneltest::VectorSets()) {
    for (const auto& zigzag : tables) {
      jpegk::ForwardQuantTable table;
      jpegk::BuildForwardQuantTable(zigzag.data(), &table);
      for (int offset = 0; offset + 8 <= kStep; offset += 5) {
        int16_t want[64], have[64];
        jpegk::ScalarKernels().forwardDctQuant(image.data() + offset, kStep, &table, want);
        set->forwardDctQuant(image.data() + offset, kStep, &table, have);
        for (int i = 0; i < 64; ++i) {
          ASSERT_EQ(have[i], want[i]) << set->target << " offset " << offset << " coefficient " << i;
        }
      }
      // Pairs side by side, overlapping, the same block twice and blocks far
      // apart, in either order; exactly 128 coefficients written.
      for (int offset = 0; offset + 8 <= kStep; offset += 7) {
        for (int other : {offset + 8, offset + 3, offset, (offset * 13 + 101) % (kStep - 8)}) {
          if (other + 8 > kStep) continue;
          for (const auto& order : {std::make_pair(offset, other), std::make_pair(other, offset)}) {
            std::vector<int16_t> want(128 + 8, 0x5A5A), have = want;
            jpegk::ScalarKernels().forwardDctQuant(image.data() + order.first, kStep, &table, want.data());
            jpegk::ScalarKernels().forwardDctQuant(image.data() + order.second, kStep, &table,
                                                   want.data() + 64);
            const jpegk::BlockPair pair = {image.data() + order.first, image.data() + order.second, kStep,
                                           &table};
            set->forwardDctQuantPairs(&pair, 1, have.data());
            ASSERT_EQ(have, want) << set->target << " pair " << order.first << ", " << order.second;
          }
        }
      }
    }
  }
}

// A run of pairs in one call, each pair with its own row step and table, as
// the engine hands over a colour scan's luma and chroma pairs, with now and
// then a third table; runs of every length up to the whole list, and none.
TEST(KernelTargets, ForwardDctQuantPairsTakesEachPairsStepAndTable) {
  constexpr int kStep = 8 * 40 + 3;
  const Bytes image = Pixels(kStep * 16, 8);
  jpegk::ForwardQuantTable luma, chroma, third;
  jpegk::BuildForwardQuantTable(kerneltest::ScaledZigzag(kerneltest::kLuminanceQuant, 87).data(), &luma);
  jpegk::BuildForwardQuantTable(kerneltest::ScaledZigzag(kerneltest::kChrominanceQuant, 60).data(), &chroma);
  jpegk::BuildForwardQuantTable(kerneltest::ScaledZigzag(kerneltest::kLuminanceQuant, 30).data(), &third);
  std::vector<jpegk::BlockPair> pairs;
  for (int i = 0; i < 12; ++i) {
    const uint8_t* first = image.data() + 11 * i;
    if (i % 3 == 2) {
      pairs.push_back({first, first + kStep * 8 + 5, kStep - 1, &chroma});
    } else if (i % 5 == 4) {
      pairs.push_back({first + 3, first + 11, kStep, &third});
    } else {
      pairs.push_back({first, first + 8, kStep, &luma});
    }
  }
  std::vector<int16_t> want(128 * pairs.size() + 8, 0x5A5A);
  for (size_t i = 0; i < pairs.size(); ++i) {
    jpegk::ScalarKernels().forwardDctQuant(pairs[i].first, pairs[i].srcStep, pairs[i].table, &want[128 * i]);
    jpegk::ScalarKernels().forwardDctQuant(pairs[i].second, pairs[i].srcStep, pairs[i].table,
                                           &want[128 * i + 64]);
  }
  for (const jpegk::KernelSet* set : kerneltest::RunnableSets()) {
    for (size_t count = 0; count <= pairs.size(); ++count) {
      std::vector<int16_t> have(want.size(), 0x5A5A), expected = have;
      std::copy(want.begin(), want.begin() + 128 * count, expected.begin());
      set->forwardDctQuantPairs(pairs.data(), static_cast<int>(count), have.data());
      ASSERT_EQ(have, expected) << set->target << " run of " << count;
    }
  }
}

// Blocks from empty to full, with long zero runs, the largest categories and
// values beyond baseline's range (symbols without a code).
std::vector<std::array<int16_t, 64>> CoefficientBlocks() {
  std::mt19937 random(99);
  std::vector<std::array<int16_t, 64>> blocks;
  for (int n = 0; n < 4000; ++n) {
    std::array<int16_t, 64> block{};
    const int density = n % 9;  // 0: empty AC, 8: every coefficient set
    const int limit = n % 5 == 0 ? 2047 : (n % 3 == 0 ? 1023 : 40);
    block[0] = static_cast<int16_t>(static_cast<int>(random() % 4095) - 2047);
    for (int i = 1; i < 64; ++i) {
      if (static_cast<int>(random() % 8) < density) {
        int value = static_cast<int>(random() % (2 * limit + 1)) - limit;
        block[i] = static_cast<int16_t>(value);
      }
    }
    if (n % 50 == 7) block[63] = 1;  // a long run ending on the last coefficient
    if (n % 97 == 3) block[0] = -32768;
    blocks.push_back(block);
  }
  return blocks;
}

struct CodedStream {
  Bytes bytes;
  jpegk::HuffmanCoderState state;
  int16_t lastDc = 0;
  int flushed = 0;
};

CodedStream Code(const jpegk::KernelSet& set, const std::vector<std::array<int16_t, 64>>& blocks,
                 const jpegk::HuffmanCoderTable& dc, const jpegk::HuffmanCoderTable& ac) {
  CodedStream out;
  jpegk::ResetHuffmanCoderState(&out.state);
  int position = 0;
  out.bytes.resize(blocks.size() * 200 + 4096);
  for (const auto& block : blocks) {
    if (static_cast<int>(out.bytes.size()) - position <= jpegk::kMaxCodedBlockBytes)
      out.bytes.resize(out.bytes.size() * 2);
    EXPECT_EQ(set.encodeBlocks(block.data(), 1, out.bytes.data(), static_cast<int>(out.bytes.size()),
                               &position, &out.lastDc, &dc, &ac, &out.state),
              1);
  }
  out.bytes.resize(position + 4);
  out.flushed = set.flushBits(out.bytes.data(), static_cast<int>(out.bytes.size()), &position, &out.state);
  out.bytes.resize(position);
  return out;
}

// The coder tables of the standard luminance codes.
void BuildLuminanceTables(jpegk::HuffmanCoderTable* dc, jpegk::HuffmanCoderTable* ac) {
  ASSERT_EQ(jpegk::BuildHuffmanCoderTable(kerneltest::kDcLuminanceBits, kerneltest::kDcLuminanceValues, dc),
            0);
  ASSERT_EQ(jpegk::BuildHuffmanCoderTable(kerneltest::kAcLuminanceBits, kerneltest::kAcLuminanceValues, ac),
            0);
}

// A table of the given codes less the symbols left out, each shorter code
// list keeping its order.
void BuildHoledTable(const uint8_t bits[16], const uint8_t* values, const std::vector<uint8_t>& leftOut,
                     jpegk::HuffmanCoderTable* table) {
  uint8_t holedBits[16];
  std::vector<uint8_t> holedValues;
  for (int length = 1, index = 0; length <= 16; ++length) {
    holedBits[length - 1] = 0;
    for (int i = 0; i < bits[length - 1]; ++i) {
      const uint8_t symbol = values[index++];
      if (std::find(leftOut.begin(), leftOut.end(), symbol) != leftOut.end()) continue;
      holedValues.push_back(symbol);
      ++holedBits[length - 1];
    }
  }
  ASSERT_EQ(jpegk::BuildHuffmanCoderTable(holedBits, holedValues.data(), table), 0);
  for (uint8_t symbol : leftOut) ASSERT_EQ(table->length[symbol], 0) << int{symbol};
}

// Tables with holes: the luminance AC table without ZRL and the code of
// run 0 / size 1, the same table without EOB alone, and the luminance DC
// table without category 3.
struct HoledTables {
  jpegk::HuffmanCoderTable holed, noEob, holedDc;
};

void BuildHoledTables(HoledTables* tables) {
  ASSERT_NO_FATAL_FAILURE(BuildHoledTable(kerneltest::kAcLuminanceBits, kerneltest::kAcLuminanceValues,
                                          {0xF0, 0x01}, &tables->holed));
  ASSERT_NO_FATAL_FAILURE(
      BuildHoledTable(kerneltest::kAcLuminanceBits, kerneltest::kAcLuminanceValues, {0x00}, &tables->noEob));
  ASSERT_NO_FATAL_FAILURE(BuildHoledTable(kerneltest::kDcLuminanceBits, kerneltest::kDcLuminanceValues,
                                          {0x03}, &tables->holedDc));
}

void ExpectSameStream(const CodedStream& have, const CodedStream& want, const std::string& what) {
  EXPECT_EQ(have.bytes, want.bytes) << what;
  EXPECT_EQ(have.lastDc, want.lastDc) << what;
  EXPECT_EQ(have.flushed, want.flushed) << what;
  EXPECT_EQ(have.state.badSymbol, want.state.badSymbol) << what;
}

TEST(KernelTargets, EncodeBlockMatchesTheReference) {
  jpegk::HuffmanCoderTable dc, ac;
  ASSERT_NO_FATAL_FAILURE(BuildLuminanceTables(&dc, &ac));
  const std::vector<std::array<int16_t, 64>> blocks = CoefficientBlocks();
  std::vector<std::array<int16_t, 64>> inRange = blocks;  // no symbol without a code
  for (auto& block : inRange) {
    block[0] = static_cast<int16_t>(std::max(-1023, std::min<int>(1023, block[0])));
    for (int i = 1; i < 64; ++i)
      block[i] = static_cast<int16_t>(std::max(-1023, std::min<int>(1023, block[i])));
  }
  const CodedStream want = Code(jpegk::ScalarKernels(), inRange, dc, ac);
  ASSERT_EQ(want.flushed, 0);
  long stuffed = 0;
  for (size_t i = 0; i + 1 < want.bytes.size(); ++i) stuffed += want.bytes[i] == 0xFF;
  EXPECT_GT(stuffed, 10) << "the stream exercises FF stuffing";

  const CodedStream wantBad = Code(jpegk::ScalarKernels(), blocks, dc, ac);
  EXPECT_EQ(wantBad.flushed, -1);
  HoledTables holes;
  ASSERT_NO_FATAL_FAILURE(BuildHoledTables(&holes));
  const jpegk::HuffmanCoderTable &holed = holes.holed, &noEob = holes.noEob, &holedDc = holes.holedDc;
  const CodedStream wantHoled = Code(jpegk::ScalarKernels(), inRange, dc, holed);
  const CodedStream wantNoEob = Code(jpegk::ScalarKernels(), inRange, dc, noEob);
  const CodedStream wantHoledDc = Code(jpegk::ScalarKernels(), inRange, holedDc, ac);
  EXPECT_NE(wantNoEob.state.badSymbol, 0);
  EXPECT_NE(wantHoledDc.state.badSymbol, 0);

  for (const jpegk::KernelSet* set : kerneltest::VectorSets()) {
    ExpectSameStream(Code(*set, inRange, dc, ac), want, set->target);
    ExpectSameStream(Code(*set, blocks, dc, ac), wantBad, std::string(set->target) + " with bad symbols");
    ExpectSameStream(Code(*set, inRange, dc, holed), wantHoled, std::string(set->target) + " holed table");
    ExpectSameStream(Code(*set, inRange, dc, noEob), wantNoEob, std::string(set->target) + " without EOB");
    ExpectSameStream(Code(*set, inRange, holedDc, ac), wantHoledDc,
                     std::string(set->target) + " holed DC table");
  }
}

// Runs of blocks coded with encodeBlocks into a small buffer that is emptied
// whenever a call stops short, as the engine does: the same stream and the
// same stopping points as the reference.
struct RunResult {
  kerneltest::CodedRuns coded;
  int16_t lastDc = 0;
};

RunResult CodeRuns(const jpegk::KernelSet& set, const std::vector<std::array<int16_t, 64>>& blocks,
                   int capacity, int runLength, const jpegk::HuffmanCoderTable& dc,
                   const jpegk::HuffmanCoderTable& ac) {
  RunResult result;
  std::vector<int16_t> flat;
  for (const auto& block : blocks) flat.insert(flat.end(), block.begin(), block.end());
  result.coded = kerneltest::CodeInRuns(
      set, static_cast<int>(blocks.size()), runLength, capacity,
      [&](int first, int count, uint8_t* buffer, int room, int* position, jpegk::HuffmanCoderState* state) {
        return set.encodeBlocks(flat.data() + 64 * first, count, buffer, room, position, &result.lastDc, &dc,
                                &ac, state);
      });
  return result;
}

void ExpectSameRuns(const RunResult& have, const RunResult& want, const std::string& what) {
  EXPECT_EQ(have.coded.stream, want.coded.stream) << what;
  EXPECT_EQ(have.coded.counts, want.coded.counts) << what;
  EXPECT_EQ(have.lastDc, want.lastDc) << what;
  EXPECT_EQ(have.coded.badSymbol, want.coded.badSymbol) << what;
}

TEST(KernelTargets, EncodeBlocksMatchesTheReferenceAndStopsWhereItDoes) {
  jpegk::HuffmanCoderTable dc, ac;
  ASSERT_NO_FATAL_FAILURE(BuildLuminanceTables(&dc, &ac));
  std::vector<std::array<int16_t, 64>> blocks = CoefficientBlocks();
  blocks.resize(1500);
  for (auto& block : blocks) {
    for (int i = 0; i < 64; ++i)
      block[i] = static_cast<int16_t>(std::max(-1023, std::min<int>(1023, block[i])));
  }
  // One coded block per call, for the stream to compare.
  const CodedStream single = Code(jpegk::ScalarKernels(), blocks, dc, ac);
  for (int capacity : {jpegk::kMaxCodedBlockBytes + 1, jpegk::kMaxCodedBlockBytes + 3, 600, 1000, 4096}) {
    for (int runLength : {1, 4, 32, 1500}) {
      const RunResult want = CodeRuns(jpegk::ScalarKernels(), blocks, capacity, runLength, dc, ac);
      EXPECT_EQ(want.coded.stream, single.bytes) << "capacity " << capacity << " run " << runLength;
      for (const jpegk::KernelSet* set : kerneltest::VectorSets()) {
        ExpectSameRuns(CodeRuns(*set, blocks, capacity, runLength, dc, ac), want,
                       std::string(set->target) + " capacity " + std::to_string(capacity) + " run " +
                           std::to_string(runLength));
      }
    }
  }
  // Tables without EOB or a DC category, which the vector sets leave to the
  // reference.
  HoledTables holes;
  ASSERT_NO_FATAL_FAILURE(BuildHoledTables(&holes));
  const RunResult want = CodeRuns(jpegk::ScalarKernels(), blocks, 1000, 32, holes.holedDc, holes.noEob);
  EXPECT_NE(want.coded.badSymbol, 0);
  for (const jpegk::KernelSet* set : kerneltest::VectorSets()) {
    ExpectSameRuns(CodeRuns(*set, blocks, 1000, 32, holes.holedDc, holes.noEob), want,
                   std::string(set->target) + " holed tables");
  }
}

// Blocks at the edges of the vector coder: AC values at the ends of the
// ranges it looks up and just beyond (±126, ±127, -128, 128, -129, where a
// byte saturates, ±1023, ±1024, -32768), a large DC beside small AC values,
// runs of 15, 16, 31 and 32 zeros, a last coefficient at 62 and 63, and
// blocks of 1023s whose codes and extra bits are all but all ones, so
// that FF bytes fall at every place in the 64-bit words. The DC steps through
// values of every category to shift where the symbols fall.
std::vector<std::array<int16_t, 64>> EdgeBlocks() {
  struct Coefficient {
    int zigzag;
    int value;
  };
  const std::vector<std::vector<Coefficient>> cases = {
      {{1, 1023}, {2, -1023}, {40, 1023}, {63, -1023}},
      {{1, 127}, {2, -128}, {3, 126}, {4, -127}, {5, -126}, {6, 128}, {7, -129}, {20, 127}, {38, -128}},
      {{1, 1}, {5, 1024}, {9, -1}},
      {{3, -1024}, {62, 7}},
      {{2, -32768}, {3, 1}},
      {{17, 1}, {33, -1}, {49, 2}},
      {{16, 3}, {48, -3}, {63, 1}},
      {{32, 1023}},
      {{62, -1}},
      {},
  };
  std::vector<std::array<int16_t, 64>> blocks;
  for (int shift = 0; shift < 24; ++shift) {
    const int dc = shift % 2 ? (1 << (shift / 2)) - 1 : -(1 << (shift / 2));
    for (const auto& coefficients : cases) {
      std::array<int16_t, 64> block{};
      block[0] = static_cast<int16_t>(dc);
      for (const Coefficient& c : coefficients)
        block[jpegk::kZigzagToNatural[c.zigzag]] = static_cast<int16_t>(c.value);
      blocks.push_back(block);
    }
    std::array<int16_t, 64> ones;
    ones.fill(1023);
    ones[0] = static_cast<int16_t>(dc);
    blocks.push_back(ones);
    ones[jpegk::kZigzagToNatural[shift + 1]] = 511;
    blocks.push_back(ones);
  }
  // A DC beyond every category, beside AC values the vector coder looks up.
  std::array<int16_t, 64> largeDc{};
  largeDc[0] = -32768;
  largeDc[1] = 5;
  blocks.push_back(largeDc);
  return blocks;
}

TEST(KernelTargets, EncodeBlocksMatchesTheReferenceOnEdgeBlocks) {
  jpegk::HuffmanCoderTable dc, ac;
  ASSERT_NO_FATAL_FAILURE(BuildLuminanceTables(&dc, &ac));
  const std::vector<std::array<int16_t, 64>> blocks = EdgeBlocks();
  const CodedStream want = Code(jpegk::ScalarKernels(), blocks, dc, ac);
  long stuffed = 0;
  for (size_t i = 0; i + 1 < want.bytes.size(); ++i) stuffed += want.bytes[i] == 0xFF;
  EXPECT_GT(stuffed, 500) << "the stream is thick with FF bytes";
  EXPECT_EQ(want.flushed, -1) << "the stream holds symbols without a code";
  for (const jpegk::KernelSet* set : kerneltest::VectorSets()) {
    ExpectSameStream(Code(*set, blocks, dc, ac), want, set->target);
    for (int capacity : {jpegk::kMaxCodedBlockBytes + 1, jpegk::kMaxCodedBlockBytes + 9, 700}) {
      for (int runLength : {1, 3, 64}) {
        ExpectSameRuns(CodeRuns(*set, blocks, capacity, runLength, dc, ac),
                       CodeRuns(jpegk::ScalarKernels(), blocks, capacity, runLength, dc, ac),
                       std::string(set->target) + " capacity " + std::to_string(capacity) + " run " +
                           std::to_string(runLength));
      }
    }
  }
}

TEST(KernelTargets, EncodeBlocksNearTheEndOfTheBufferMatchesTheReference) {
  jpegk::HuffmanCoderTable dc, ac;
  ASSERT_NO_FATAL_FAILURE(BuildLuminanceTables(&dc, &ac));
  std::array<int16_t, 64> block;
  for (int i = 0; i < 64; ++i) block[i] = static_cast<int16_t>(i % 2 ? 700 - 11 * i : -513 + 7 * i);
  for (const jpegk::KernelSet* set : kerneltest::VectorSets()) {
    for (int room : {0, 1, 5, 40, 80, 120, 200, jpegk::kMaxCodedBlockBytes - 1, jpegk::kMaxCodedBlockBytes,
                     jpegk::kMaxCodedBlockBytes + 1}) {
      // 64 guard bytes past the capacity must stay untouched.
      Bytes want(room + 16 + 64, 0xEE), have = want;
      int wantPosition = 16, havePosition = 16;
      int16_t wantDc = 3, haveDc = 3;
      jpegk::HuffmanCoderState wantState, haveState;
      jpegk::ResetHuffmanCoderState(&wantState);
      jpegk::ResetHuffmanCoderState(&haveState);
      const int wantStatus = jpegk::ScalarKernels().encodeBlocks(
          block.data(), 1, want.data(), room + 16, &wantPosition, &wantDc, &dc, &ac, &wantState);
      const int haveStatus = set->encodeBlocks(block.data(), 1, have.data(), room + 16, &havePosition,
                                               &haveDc, &dc, &ac, &haveState);
      EXPECT_EQ(haveStatus, wantStatus) << set->target << " room " << room;
      EXPECT_EQ(havePosition, wantPosition) << set->target << " room " << room;
      EXPECT_EQ(haveDc, wantDc) << set->target << " room " << room;
      EXPECT_EQ(wantStatus, room > jpegk::kMaxCodedBlockBytes ? 1 : 0) << "room " << room;
      if (wantStatus == 1) {
        EXPECT_EQ(Bytes(have.begin(), have.begin() + havePosition),
                  Bytes(want.begin(), want.begin() + wantPosition))
            << set->target << " room " << room;
      }
      EXPECT_EQ(Bytes(have.begin() + room + 16, have.end()), Bytes(64, 0xEE))
          << set->target << " room " << room;
    }
  }
}

// (|c| + d·2^15) >> 16 · ⌈2^19 / d⌉ >> 19 against the rounded division done in
// 64-bit arithmetic: for every divisor, at both ends and the middle of every
// range of c that shares one value of (|c| + d·2^15) >> 16, and for all c of
// the range for a few divisors.
long long RoundedQuotient(long long scaled, int divisor) {
  const long long denominator = static_cast<long long>(divisor) << 16;
  const long long magnitude = (2 * std::llabs(scaled) + denominator) / (2 * denominator);
  return scaled < 0 ? -magnitude : magnitude;
}

// The kernels' table of one divisor for every coefficient.
jpegk::ForwardQuantTable UniformQuantTable(int divisor) {
  std::array<uint8_t, 64> zigzag;
  zigzag.fill(static_cast<uint8_t>(divisor));
  jpegk::ForwardQuantTable table;
  jpegk::BuildForwardQuantTable(zigzag.data(), &table);
  return table;
}

TEST(QuantiseScaled, EqualsTheRoundedDivisionForEveryDivisor) {
  constexpr long long kLimit = 1LL << 26;
  for (int divisor = 1; divisor <= 255; ++divisor) {
    const jpegk::ForwardQuantTable table = UniformQuantTable(divisor);
    const int32_t bias = table.bias[0], reciprocal = table.reciprocal[0];
    long failures = 0;
    for (long long units = 0;; ++units) {
      const long long first = std::max(0LL, (units << 16) - bias);
      if (first >= kLimit) break;
      const long long last = std::min(kLimit - 1, first + (1 << 16) - 1);
      for (long long magnitude : {first, (first + last) / 2, last}) {
        for (long long scaled : {magnitude, -magnitude}) {
          const int have = jpegk::scalar::QuantiseScaled(static_cast<int32_t>(scaled), bias, reciprocal);
          if (have != RoundedQuotient(scaled, divisor)) ++failures;
        }
      }
    }
    ASSERT_EQ(failures, 0) << "divisor " << divisor;
  }
  for (int divisor : {1, 2, 3, 7, 255}) {
    const jpegk::ForwardQuantTable table = UniformQuantTable(divisor);
    long failures = 0;
    for (int32_t scaled = -static_cast<int32_t>(kLimit) + 1; scaled < kLimit; ++scaled) {
      if (jpegk::scalar::QuantiseScaled(scaled, table.bias[0], table.reciprocal[0]) !=
          RoundedQuotient(scaled, divisor))
        ++failures;
    }
    EXPECT_EQ(failures, 0) << "divisor " << divisor;
  }
}

// The 16-bit lanes of the 256-bit kernels divide w = (|c| >> 12) + bias16,
// which is (|c| + d·2^15) >> 12, by 16d as ((w · reciprocal16) >> 16) ·
// shift16 >> 16. The reference's quotient
// depends on c only through its sign and units = (|c| + d·2^15) >> 16 =
// w >> 4, as units · ⌈2^19 / d⌉ >> 19, so agreeing with that on every w up to
// the one of |c| = 2^26 covers every c.
TEST(QuantiseScaled, SixteenBitLanesGiveTheReferenceQuotientForEveryDivisor) {
  for (int divisor = 1; divisor <= 255; ++divisor) {
    const jpegk::ForwardQuantTable table = UniformQuantTable(divisor);
    const uint32_t reciprocal = table.reciprocal16[0], shift = table.shift16[0];
    ASSERT_EQ(table.bias16[0] << 12, table.bias[0]);
    const int32_t last = ((1 << 26) >> 12) + table.bias16[0];
    ASSERT_LT(last, 1 << 15);
    long failures = 0;
    for (int32_t w = table.bias16[0]; w <= last; ++w) {
      const uint32_t quotient = (((static_cast<uint32_t>(w) * reciprocal) >> 16) * shift) >> 16;
      const uint32_t want =
          (static_cast<uint32_t>(w >> 4) * static_cast<uint32_t>(table.reciprocal[0])) >> 19;
      if (quotient != want) ++failures;
    }
    ASSERT_EQ(failures, 0) << "divisor " << divisor;
  }
}

}  // namespace
