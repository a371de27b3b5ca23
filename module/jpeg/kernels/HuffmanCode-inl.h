// Huffman coding stage of the vector kernel sets: the coefficients of each
// block reordered and mapped to a bitmap with vectors, then coded by the word
// writer of FastHuffman.h into exactly the stream of the scalar reference
// (ScalarHuffman.cpp). Included once per Highway target by VectorKernels.cpp,
// hence the toggle guard.
#if defined(JPEGK_HUFFMAN_CODE_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef JPEGK_HUFFMAN_CODE_INL_H_
#undef JPEGK_HUFFMAN_CODE_INL_H_
#else
#define JPEGK_HUFFMAN_CODE_INL_H_
#endif

#include <hwy/highway.h>

#include <cstdint>
#include <cstring>

#include "jpeg/kernels/FastHuffman.h"
#include "jpeg/kernels/HuffmanCodeAvx2-inl.h"
#include "jpeg/kernels/HuffmanCodeAvx3-inl.h"
#include "jpeg/kernels/JpegKernels.h"
#include "jpeg/kernels/ScalarReference.h"
#include "jpeg/kernels/TargetFamilies.h"
#include "jpeg/kernels/ZigzagShuffles.h"

HWY_BEFORE_NAMESPACE();
namespace jpegk {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR

// Highway runs its AVX2 and AVX-512 targets only on processors with LZCNT,
// which counts leading zeros faster than BSR.
constexpr bool kCountsWithLzcnt = JPEGK_X86_256;

// The coefficients of a block in zig-zag order, saturated to bytes, into
// zigzag (64 bytes), and the bitmap of the non-zero ones: a coefficient
// saturated to a byte is 0 exactly when it is 0. The mask goes through bytes:
// the bits of a mask of 16-bit lanes would be gathered with PEXT, which is
// slow on some processors.
HWY_INLINE uint64_t ZigzagBytes(const int16_t* coefficients, int8_t* zigzag) {
#if JPEGK_X86_512
  return ZigzagBytesAvx3(coefficients, zigzag);
#elif JPEGK_X86_256
  return ZigzagBytesAvx2(coefficients, zigzag);
#else
  const hn::Full128<int16_t> d16;
  const hn::Full128<int8_t> d8;
  const hn::Full128<uint8_t> du8;
  const hn::Rebind<int8_t, decltype(d16)> dRow;
  // Group g holds rows 2g and 2g + 1.
  const auto group = [&](int g) {
    const auto first = hn::DemoteTo(dRow, hn::LoadU(d16, coefficients + 16 * g));
    const auto second = hn::DemoteTo(dRow, hn::LoadU(d16, coefficients + 16 * g + 8));
    return hn::Combine(d8, second, first);
  };
  const auto group0 = group(0), group1 = group(1), group2 = group(2), group3 = group(3);
  alignas(8) uint8_t zeroBytes[8];
  for (int c = 0; c < 4; ++c) {
    const auto from = [&](hn::Vec<decltype(d8)> rows, int g) {
      return hn::TableLookupBytesOr0(rows, hn::BitCast(d8, hn::Load(du8, kZigzagShuffles128.index[c][g])));
    };
    const auto bytes =
        hn::Or(hn::Or(from(group0, 0), from(group1, 1)), hn::Or(from(group2, 2), from(group3, 3)));
    hn::StoreU(bytes, d8, zigzag + 16 * c);
    hn::StoreMaskBits(d8, hn::Eq(bytes, hn::Zero(d8)), zeroBytes + 2 * c);
  }
  uint64_t zeroBits;
  std::memcpy(&zeroBits, zeroBytes, 8);
  return ~zeroBits;
#endif
}

// The zig-zag bytes and bitmaps of a run's blocks are found in a pass of
// their own, ahead of the coding: a block's symbol loop ends with a
// mispredicted branch, and the next block's bitmap is then ready rather than
// the first link of its chain.
constexpr int kBitmapChunk = 64;

struct BlockBitmaps {
  alignas(32) int8_t zigzag[kBitmapChunk][64];
  uint64_t nonZero[kBitmapChunk];

  int Find(const int16_t* blocks, int count) {
    const int found = count < kBitmapChunk ? count : kBitmapChunk;
    for (int i = 0; i < found; ++i) nonZero[i] = ZigzagBytes(blocks + 64 * i, zigzag[i]);
    return found;
  }
};

int EncodeBlocks(const int16_t* blocks, int count, uint8_t* buffer, int capacity, int* position,
                 int16_t* lastDc, const HuffmanCoderTable* dc, const HuffmanCoderTable* ac,
                 HuffmanCoderState* state) {
  if (*position < 0) return 0;
  if (!fast::CodesEobAndSmallDc(dc, ac)) {
    return scalar::EncodeBlocks(blocks, count, buffer, capacity, position, lastDc, dc, ac, state);
  }
  // A block is coded only while more than kMaxCodedBlockBytes are free.
  if (capacity - *position <= kMaxCodedBlockBytes) return 0;
  const uint8_t* const roomEnd = buffer + (capacity - kMaxCodedBlockBytes);
  fast::WordWriter writer(buffer + *position, *state);
  BlockBitmaps bitmaps;
  int bad = 0;
  int coded = 0;
  while (coded < count) {
    const int found = bitmaps.Find(blocks + 64 * coded, count - coded);
    int i = 0;
    for (; i < found; ++i) {
      // With the whole pending bytes written after each block, the writer's
      // position is the reference's, and the block starts with fewer than 8
      // bits pending, as PutBlock expects.
      if (writer.out() >= roomEnd) break;
      fast::PutBlock<kCountsWithLzcnt>(writer, blocks + 64 * (coded + i), bitmaps.zigzag[i],
                                       bitmaps.nonZero[i], lastDc, dc, ac, &bad);
      writer.WritePendingBytes();
    }
    coded += i;
    if (i < found) break;
  }
  *position = static_cast<int>(writer.Finish(state) - buffer);
  if (bad) state->badSymbol = 1;
  return coded;
}

int EncodeMcuBlocks(const int16_t* blocks, int count, const McuCoding* mcu, int first, uint8_t* buffer,
                    int capacity, int* position, HuffmanCoderState* state) {
  if (*position < 0) return 0;
  for (int b = 0; b < mcu->blockCount; ++b) {
    if (!fast::CodesEobAndSmallDc(mcu->block[b].dc, mcu->block[b].ac)) {
      return scalar::EncodeMcuBlocks(blocks, count, mcu, first, buffer, capacity, position, state);
    }
  }
  // As in EncodeBlocks.
  if (capacity - *position <= kMaxCodedBlockBytes) return 0;
  const uint8_t* const roomEnd = buffer + (capacity - kMaxCodedBlockBytes);
  fast::WordWriter writer(buffer + *position, *state);
  BlockBitmaps bitmaps;
  int bad = 0;
  int coded = 0;
  int j = first;
  while (coded < count) {
    const int found = bitmaps.Find(blocks + 64 * coded, count - coded);
    // Each block's place in its MCU, found ahead as well.
    const McuCoding::Block* coding[kBitmapChunk];
    for (int i = 0; i < found; ++i) {
      coding[i] = &mcu->block[j];
      if (++j == mcu->blockCount) j = 0;
    }
    int i = 0;
    for (; i < found; ++i) {
      if (writer.out() >= roomEnd) break;
      const McuCoding::Block& block = *coding[i];
      fast::PutBlock<kCountsWithLzcnt>(writer, blocks + 64 * (coded + i), bitmaps.zigzag[i],
                                       bitmaps.nonZero[i], block.lastDc, block.dc, block.ac, &bad);
      writer.WritePendingBytes();
    }
    coded += i;
    if (i < found) break;
  }
  *position = static_cast<int>(writer.Finish(state) - buffer);
  if (bad) state->badSymbol = 1;
  return coded;
}

#endif

// NOLINTNEXTLINE(google-readability-namespace-comments)
}  // namespace HWY_NAMESPACE
}  // namespace jpegk
HWY_AFTER_NAMESPACE();

#endif
