// Huffman table construction and the baseline block coder, checked against a
// separate decoder and hand-computed bytes.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "jpeg/kernels/JpegKernels.h"
#include "jpeg/kernels/ScalarReference.h"
#include "tests/module/jpeg/kernels/BaselineDecoder.h"
#include "tests/module/jpeg/kernels/StandardTables.h"

namespace {

using kerneltest::kAcLuminanceBits;
using kerneltest::kAcLuminanceValues;
using kerneltest::kDcLuminanceBits;
using kerneltest::kDcLuminanceValues;
using Bytes = std::vector<uint8_t>;
using Coefficients = std::array<int16_t, 64>;

const jpegk::KernelSet& Kernels() { return jpegk::ScalarKernels(); }

// Coefficients given in zig-zag order, stored in natural order.
Coefficients FromZigzag(const std::vector<std::pair<int, int>>& positionsAndValues) {
  const std::array<int, 64> order = kerneltest::ZigzagOrder();
  Coefficients block{};
  for (const auto& [position, value] : positionsAndValues)
    block[order[position]] = static_cast<int16_t>(value);
  return block;
}

// Codes blocks with the K.3 and K.5 tables into one stream.
class Coder {
 public:
  Coder() {
    EXPECT_EQ(jpegk::BuildHuffmanCoderTable(kDcLuminanceBits, kDcLuminanceValues, &dc_), 0);
    EXPECT_EQ(jpegk::BuildHuffmanCoderTable(kAcLuminanceBits, kAcLuminanceValues, &ac_), 0);
    jpegk::ResetHuffmanCoderState(&state_);
  }

  int Encode(const Coefficients& block) {
    buffer_.resize(position_ + jpegk::kMaxCodedBlockBytes);
    return jpegk::scalar::EncodeBlock(block.data(), buffer_.data(), static_cast<int>(buffer_.size()),
                                      &position_, &lastDc_, &dc_, &ac_, &state_);
  }

  int Flush() {
    buffer_.resize(position_ + 2);
    return Kernels().flushBits(buffer_.data(), static_cast<int>(buffer_.size()), &position_, &state_);
  }

  Bytes bytes() const { return Bytes(buffer_.begin(), buffer_.begin() + position_); }
  jpegk::HuffmanCoderTable& dc() { return dc_; }
  jpegk::HuffmanCoderTable& ac() { return ac_; }
  jpegk::HuffmanCoderState& state() { return state_; }
  int16_t& lastDc() { return lastDc_; }
  int position() const { return position_; }

 private:
  jpegk::HuffmanCoderTable dc_, ac_;
  jpegk::HuffmanCoderState state_;
  int16_t lastDc_ = 0;
  int position_ = 0;
  Bytes buffer_;
};

Bytes EncodeAndFlush(const std::vector<Coefficients>& blocks) {
  Coder coder;
  for (const Coefficients& block : blocks) EXPECT_EQ(coder.Encode(block), 0);
  EXPECT_EQ(coder.Flush(), 0);
  return coder.bytes();
}

// Decodes the stream with the separate decoder and compares block by block.
void ExpectDecodesTo(const Bytes& bytes, const std::vector<Coefficients>& blocks) {
  kerneltest::BaselineDecoder decoder(bytes);
  const kerneltest::HuffmanDecodeTable dc(kDcLuminanceBits, kDcLuminanceValues);
  const kerneltest::HuffmanDecodeTable ac(kAcLuminanceBits, kAcLuminanceValues);
  int lastDc = 0;
  for (size_t n = 0; n < blocks.size(); ++n) {
    std::array<int, 64> decoded;
    ASSERT_TRUE(decoder.DecodeBlock(dc, ac, &lastDc, &decoded)) << "block " << n << ": " << decoder.error();
    for (int i = 0; i < 64; ++i) ASSERT_EQ(decoded[i], blocks[n][i]) << "block " << n << " coefficient " << i;
  }
  EXPECT_TRUE(decoder.OnlyPaddingLeft()) << "the stream must end in fewer than 8 padding 1-bits";
}

std::vector<Coefficients> RandomBlocks(int count, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<Coefficients> blocks;
  for (int n = 0; n < count; ++n) {
    Coefficients block{};
    block[0] = static_cast<int16_t>(static_cast<int>(random() % 2048) - 1024);
    const int density = static_cast<int>(random() % 5);  // from nearly empty to full
    for (int k = 1; k < 64; ++k) {
      if (static_cast<int>(random() % 8) > density * 2) continue;
      const int category = 1 + static_cast<int>(random() % 10);
      int value = static_cast<int>((1u << (category - 1)) + random() % (1u << (category - 1)));
      if (random() % 2) value = -value;
      block[kerneltest::ZigzagOrder()[k]] = static_cast<int16_t>(value);
    }
    blocks.push_back(block);
  }
  return blocks;
}

TEST(BuildHuffmanCoderTable, AssignsTheCanonicalCodesOfK3) {
  jpegk::HuffmanCoderTable table;
  ASSERT_EQ(jpegk::BuildHuffmanCoderTable(kDcLuminanceBits, kDcLuminanceValues, &table), 0);
  // T.81 Table K.3.
  const struct {
    uint32_t code;
    int length;
  } expected[12] = {{0b00, 2},     {0b010, 3},     {0b011, 3},      {0b100, 3},
                    {0b101, 3},    {0b110, 3},     {0b1110, 4},     {0b11110, 5},
                    {0b111110, 6}, {0b1111110, 7}, {0b11111110, 8}, {0b111111110, 9}};
  for (int symbol = 0; symbol < 256; ++symbol) {
    if (symbol < 12) {
      EXPECT_EQ(table.code[symbol], expected[symbol].code) << "symbol " << symbol;
      EXPECT_EQ(table.length[symbol], expected[symbol].length) << "symbol " << symbol;
    } else {
      EXPECT_EQ(table.length[symbol], 0) << "symbol " << symbol;
    }
  }
}

// The entries of the vector coders hold a 16-bit code shifted by its
// category (up to 11 for DC) with room for the count; runs from 16 on and
// symbols without a code give 0.
TEST(BuildHuffmanCoderTable, EntriesHoldTheLongestCodesWithTheirCategory) {
  // One code of each length 1 to 16; the 16-bit one (all 1s but the last
  // bit) for symbol 0x0B (DC category 11), the 15-bit one for 0xFA.
  uint8_t bits[16];
  for (uint8_t& count : bits) count = 1;
  const uint8_t values[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                              0x08, 0x09, 0x0A, 0x11, 0x21, 0xF0, 0xFA, 0x0B};
  jpegk::HuffmanCoderTable table;
  ASSERT_EQ(jpegk::BuildHuffmanCoderTable(bits, values, &table), 0);
  EXPECT_EQ(table.entry[0x0B], (0xFFFEu << 11) << 5 | (16 + 11));
  EXPECT_EQ(table.entry[0xFA], (0x7FFEu << 10) << 5 | (15 + 10));
  EXPECT_EQ(table.entry[0xF0], 0x3FFEu << 5 | 14);
  EXPECT_EQ(table.entry[0x00], 0u << 5 | 1);
  EXPECT_EQ(table.entry[0x0C], 0u);  // no code
  for (int run = 16; run < 64; ++run) EXPECT_EQ(table.entry[run << 4 | 1], 0u) << "run " << run;

  // The whole puts of small values, extra bits included, at both ends of
  // the range too, read as code << 5 | length like the entries above.
  const auto valueEntry = [&table](int run, int value) {
    const int index = (run << jpegk::kValueEntryBits) | (value + jpegk::kValueEntryBias);
    const uint32_t code = run < 16 ? table.valueCode[index] : 0u;  // codes exist for runs up to 15
    return table.valueLength[index] == 0 ? 0u : code << 5 | table.valueLength[index];
  };
  static_assert(jpegk::kValueEntryBias == 128, "the cases below are for values -128 to 127");
  EXPECT_EQ(valueEntry(0, -3), ((0x6u << 2) | 0u) << 5 | (3 + 2));
  EXPECT_EQ(valueEntry(0, 3), ((0x6u << 2) | 3u) << 5 | (3 + 2));
  EXPECT_EQ(valueEntry(1, -1), ((0xFFEu << 1) | 0u) << 5 | (12 + 1));
  EXPECT_EQ(valueEntry(1, 1), ((0xFFEu << 1) | 1u) << 5 | (12 + 1));
  EXPECT_EQ(valueEntry(0, -127), ((0xFEu << 7) | 0u) << 5 | (8 + 7));
  EXPECT_EQ(valueEntry(0, 126), ((0xFEu << 7) | 126u) << 5 | (8 + 7));
  // A byte saturates to -128 and 127, which therefore take the category
  // tables.
  EXPECT_EQ(valueEntry(0, -128), 0u);
  EXPECT_EQ(valueEntry(0, 127), 0u);
  EXPECT_EQ(valueEntry(2, 2), 0u);  // no code
  EXPECT_EQ(valueEntry(0, 0), 0u);
  for (int run = 16; run < 64; ++run) EXPECT_EQ(valueEntry(run, 1), 0u) << "run " << run;

  // The same for DC differences, which take symbol category.
  const auto dcValueEntry = [&table](int difference) {
    return table.dcValueEntry[difference + jpegk::kDcValueBias];
  };
  static_assert(jpegk::kDcValueBias == 256, "the cases below are for differences -256 to 255");
  EXPECT_EQ(dcValueEntry(0), 0u << 5 | 1);
  EXPECT_EQ(dcValueEntry(-3), ((0x6u << 2) | 0u) << 5 | (3 + 2));
  EXPECT_EQ(dcValueEntry(255), ((0x1FEu << 8) | 255u) << 5 | (9 + 8));
  EXPECT_EQ(dcValueEntry(-256), ((0x3FEu << 9) | 255u) << 5 | (10 + 9));
}

TEST(BuildHuffmanCoderTable, RejectsCountsThatDoNotFormACode) {
  std::vector<uint8_t> values(300);
  for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<uint8_t>(i);
  struct Case {
    const char* name;
    std::array<uint8_t, 16> bits;
    int status;
  };
  const Case cases[] = {
      {"257 codes", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 255}, -1},
      {"three codes of length 1", {3}, -1},
      {"five codes of length 2", {0, 5}, -1},
      {"the all-1 code of length 1", {2}, -1},
      {"the all-1 code of length 3", {1, 1, 2}, -1},
      {"overflow at length 16 after shorter codes", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3}, -1},
      {"one code per length", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 0},
      {"256 codes", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 255}, 0},
      {"the fullest length 2 without the all-1 code", {0, 3}, 0},
  };
  for (const Case& c : cases) {
    jpegk::HuffmanCoderTable table;
    EXPECT_EQ(jpegk::BuildHuffmanCoderTable(c.bits.data(), values.data(), &table), c.status) << c.name;
  }
}

TEST(EncodeBlock, HandComputedBytes) {
  struct Case {
    const char* name;
    int lastDc;
    std::vector<std::pair<int, int>> zigzag;
    Bytes expected;
  };
  const Case cases[] = {
      // DC category 0 "00", EOB "1010", padding "11".
      {"all zero", 0, {}, {0x2B}},
      {"DC equal to the prediction", 5, {{0, 5}}, {0x2B}},
      // Category 1 "010" + "1", EOB: exactly one byte, nothing to pad.
      {"DC +1", 0, {{0, 1}}, {0x5A}},
      // Negative values send the low bits of value − 1: "010" + "0".
      {"DC -1", 0, {{0, -1}}, {0x4A}},
      // "00", AC 0/2 "01" + "00" for −3, EOB, padding.
      {"AC -3", 0, {{1, -3}}, {0x12, 0xBF}},
      // DC category 5 "110" + "10000", ZRL "11111111001" (FF then a stuffed
      // 00), 0/1 "00" + "1", EOB, padding.
      {"ZRL across a stuffed FF", 0, {{0, 16}, {17, 1}}, {0xD0, 0xFF, 0x00, 0x26, 0xBF}},
  };
  for (const Case& c : cases) {
    Coder coder;
    coder.lastDc() = static_cast<int16_t>(c.lastDc);
    ASSERT_EQ(coder.Encode(FromZigzag(c.zigzag)), 0) << c.name;
    ASSERT_EQ(coder.Flush(), 0) << c.name;
    EXPECT_EQ(coder.bytes(), c.expected) << c.name;
  }
}

TEST(EncodeBlock, RandomAndStructuredBlocksDecodeBack) {
  std::vector<Coefficients> blocks = RandomBlocks(3000, 7);
  std::vector<std::pair<int, int>> full, alternating;
  for (int k = 0; k < 64; ++k) {
    full.push_back({k, k % 2 ? -1023 : 1023});
    alternating.push_back({k, k % 2 ? 0 : -(1 << (k % 10))});
  }
  const std::vector<std::vector<std::pair<int, int>>> structured = {
      {},
      {{0, -1024}},
      {{0, 1023}},                               // a DC difference of 2047, category 11
      {{63, 1}},                                 // 62 zeros: three ZRL, then 14/1, no EOB
      {{16, -1}, {33, 1}, {50, 512}, {63, -1}},  // runs of exactly 15 and 16
      {{1, 1}, {18, 1}},                         // a run of 16 zeros before a value
      {{17, 1}},                                 // a ZRL followed by 0/1
      {{1, 1023}, {2, -1023}, {3, 1}, {4, -1}},
      full,
      alternating,
  };
  for (const auto& zigzag : structured) blocks.push_back(FromZigzag(zigzag));
  const Bytes bytes = EncodeAndFlush(blocks);
  ExpectDecodesTo(bytes, blocks);
}

TEST(EncodeBlock, CarriesTheDcPredictionAcrossCalls) {
  const std::vector<Coefficients> blocks = {FromZigzag({{0, 40}}), FromZigzag({{0, 40}}),
                                            FromZigzag({{0, -3}}), FromZigzag({{0, 1020}}),
                                            FromZigzag({{0, -1020}})};
  Coder coder;
  for (const Coefficients& block : blocks) {
    ASSERT_EQ(coder.Encode(block), 0);
    EXPECT_EQ(coder.lastDc(), block[0]);
  }
  ASSERT_EQ(coder.Flush(), 0);
  ExpectDecodesTo(coder.bytes(), blocks);
  // The second block repeats the first DC: its difference codes as category 0.
  Coder second;
  second.lastDc() = 40;
  ASSERT_EQ(second.Encode(blocks[1]), 0);
  ASSERT_EQ(second.Flush(), 0);
  EXPECT_EQ(second.bytes(), Bytes{0x2B});
}

TEST(EncodeBlock, WorstBlockFitsTheAdvertisedBound) {
  std::vector<std::pair<int, int>> worst;
  for (int k = 0; k < 64; ++k) worst.push_back({k, k == 0 ? 1023 : -1023});
  Coder coder;
  coder.lastDc() = -1024;
  ASSERT_EQ(coder.Encode(FromZigzag(worst)), 0);
  EXPECT_LE(coder.position(), jpegk::kMaxCodedBlockBytes);
}

TEST(EncodeBlock, RunningOutOfRoomFailsWithoutWritingPastCapacityOrMovingOn) {
  // Dense blocks whose coded bytes include FF: the first whose code has a FF
  // before its last byte is used, so some capacity ends between a FF and its 00.
  Coefficients block{};
  Bytes full;
  for (const Coefficients& candidate : RandomBlocks(200, 11)) {
    Coder coder;
    coder.Encode(candidate);
    full = coder.bytes();
    bool hasStuffing = false;
    for (size_t i = 0; i + 2 < full.size(); ++i) hasStuffing |= full[i] == 0xFF;
    if (hasStuffing) {
      block = candidate;
      break;
    }
  }
  ASSERT_FALSE(full.empty());
  constexpr uint8_t kGuard = 0xA5;
  constexpr int kStart = 3;  // bytes already in the buffer before the block
  const int needed = static_cast<int>(full.size());
  jpegk::HuffmanCoderTable dc, ac;
  jpegk::BuildHuffmanCoderTable(kDcLuminanceBits, kDcLuminanceValues, &dc);
  jpegk::BuildHuffmanCoderTable(kAcLuminanceBits, kAcLuminanceValues, &ac);
  for (int capacity = kStart; capacity <= kStart + needed; ++capacity) {
    Bytes buffer(kStart + needed + 16, kGuard);
    int position = kStart;
    int16_t lastDc = 0;
    jpegk::HuffmanCoderState state;
    jpegk::ResetHuffmanCoderState(&state);
    const int status = jpegk::scalar::EncodeBlock(block.data(), buffer.data(), capacity, &position, &lastDc,
                                                  &dc, &ac, &state);
    for (size_t i = capacity; i < buffer.size(); ++i) {
      ASSERT_EQ(buffer[i], kGuard) << "capacity " << capacity << ": byte " << i << " written";
    }
    if (capacity < kStart + needed) {
      EXPECT_EQ(status, -1) << "capacity " << capacity;
      EXPECT_EQ(position, kStart) << "capacity " << capacity;
      EXPECT_EQ(lastDc, 0) << "capacity " << capacity;
      EXPECT_EQ(state.bitCount, 0) << "capacity " << capacity;
    } else {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(Bytes(buffer.begin() + kStart, buffer.begin() + position), full);
    }
  }
}

TEST(FlushBits, PadsWithOnesAndStuffsAFullByteOfThem) {
  // DC +1 "0101" then 63 AC values of +1 ("00" + "1" each) leave one pending
  // 1-bit, which the padding turns into FF, followed by a stuffed 00.
  std::vector<std::pair<int, int>> ones;
  for (int k = 0; k < 64; ++k) ones.push_back({k, 1});
  Coder coder;
  ASSERT_EQ(coder.Encode(FromZigzag(ones)), 0);
  ASSERT_EQ(coder.state().bitCount, 1);
  const int before = coder.position();

  // Room for the FF but not its 00: refused, nothing written.
  Bytes buffer = coder.bytes();
  buffer.resize(before + 4, 0xA5);
  int position = before;
  jpegk::HuffmanCoderState state = coder.state();
  EXPECT_EQ(Kernels().flushBits(buffer.data(), before + 1, &position, &state), -1);
  EXPECT_EQ(position, before);
  EXPECT_EQ(buffer[before], 0xA5);

  ASSERT_EQ(coder.Flush(), 0);
  const Bytes bytes = coder.bytes();
  ASSERT_EQ(bytes.size(), static_cast<size_t>(before + 2));
  EXPECT_EQ(bytes[before], 0xFF);
  EXPECT_EQ(bytes[before + 1], 0x00);
  ExpectDecodesTo(bytes, {FromZigzag(ones)});

  // A second flush has nothing left to write.
  EXPECT_EQ(coder.Flush(), 0);
  EXPECT_EQ(coder.position(), before + 2);
}

TEST(FlushBits, ReportsASymbolWithoutCodeMetEarlierInTheScan) {
  struct Case {
    const char* name;
    bool narrowAcTable;  // only EOB and 0/1 have codes
    int lastDc;
    std::vector<std::pair<int, int>> zigzag;
  };
  const Case cases[] = {
      {"AC size 2 missing from the table", true, 0, {{1, 2}}},
      {"DC difference beyond category 11", false, -2047, {{0, 2047}}},
      {"AC value beyond size 10", false, 0, {{5, 1024}}},
  };
  for (const Case& c : cases) {
    Coder coder;
    if (c.narrowAcTable) {
      const uint8_t bits[16] = {0, 2};
      const uint8_t values[2] = {0x00, 0x01};
      ASSERT_EQ(jpegk::BuildHuffmanCoderTable(bits, values, &coder.ac()), 0);
    }
    coder.lastDc() = static_cast<int16_t>(c.lastDc);
    EXPECT_EQ(coder.Encode(FromZigzag(c.zigzag)), 0) << c.name;
    EXPECT_NE(coder.state().badSymbol, 0) << c.name;
    EXPECT_EQ(coder.Encode(Coefficients{}), 0) << c.name;  // the scan goes on
    EXPECT_EQ(coder.Flush(), -1) << c.name;
  }
}

}  // namespace
