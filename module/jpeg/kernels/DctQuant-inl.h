// DCT and quantisation stage of the vector kernel sets: the AAN transform
// (AanTransform-inl.h) and the exact quantisation of the scalar reference
// (ScalarDct.cpp), one block or a pair of blocks at a time. Included once per
// Highway target by VectorKernels.cpp, hence the toggle guard.
#if defined(JPEGK_DCT_QUANT_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef JPEGK_DCT_QUANT_INL_H_
#undef JPEGK_DCT_QUANT_INL_H_
#else
#define JPEGK_DCT_QUANT_INL_H_
#endif

#include <hwy/highway.h>

#include <cstddef>
#include <cstdint>

#include "jpeg/kernels/AanTransform-inl.h"
#include "jpeg/kernels/DctQuantX86-inl.h"
#include "jpeg/kernels/JpegKernels.h"
#include "jpeg/kernels/TargetFamilies.h"

HWY_BEFORE_NAMESPACE();
namespace jpegk {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR

// Transposes 4 × 4 floats held in four vectors of 4 lanes.
template <class D, class V>
HWY_INLINE void Transpose4(D d, V& a, V& b, V& c, V& e) {
  const hn::Repartition<uint64_t, D> d64;
  const V t0 = hn::InterleaveLower(d, a, b), t1 = hn::InterleaveUpper(d, a, b);
  const V t2 = hn::InterleaveLower(d, c, e), t3 = hn::InterleaveUpper(d, c, e);
  a = hn::BitCast(d, hn::InterleaveLower(d64, hn::BitCast(d64, t0), hn::BitCast(d64, t2)));
  b = hn::BitCast(d, hn::InterleaveUpper(d64, hn::BitCast(d64, t0), hn::BitCast(d64, t2)));
  c = hn::BitCast(d, hn::InterleaveLower(d64, hn::BitCast(d64, t1), hn::BitCast(d64, t3)));
  e = hn::BitCast(d, hn::InterleaveUpper(d64, hn::BitCast(d64, t1), hn::BitCast(d64, t3)));
}

// The raw outputs times the scale, rounded to the nearest integer, ties to
// even. |c| stays far below 2^31 (a coefficient times 2^16 with |coefficient|
// under 2^11), so on x86 the plain conversion needs none of the overflow
// fix-up that NearestInt adds.
template <class DF>
HWY_INLINE hn::Vec<hn::RebindToSigned<DF>> RoundScaled(DF df, hn::Vec<DF> v) {
#if JPEGK_X86
  if constexpr (IsX86Width(hn::MaxLanes(df) * sizeof(float))) return RoundToInt32X86(df, v);
#else
  (void)df;
#endif
  return hn::NearestInt(v);
}

// Quantises eight or four raw outputs with the table entries at scale, bias
// and reciprocal; the sign goes back on as (q ^ s) − s with s = 0 or −1.
template <class DF>
HWY_INLINE hn::Vec<hn::RebindToSigned<DF>> Quantise(DF df, hn::Vec<DF> raw, const float* scale,
                                                    const int32_t* bias, const int32_t* reciprocal) {
  const hn::RebindToSigned<DF> di;
  const auto scaled = RoundScaled(df, hn::Mul(raw, hn::Load(df, scale)));
  const auto units = hn::ShiftRight<16>(hn::Add(hn::Abs(scaled), hn::Load(di, bias)));
  const auto quotient = hn::ShiftRight<19>(hn::Mul(units, hn::Load(di, reciprocal)));
  const auto sign = hn::ShiftRight<31>(scaled);
  return hn::Sub(hn::Xor(quotient, sign), sign);
}

#if JPEGK_X86_256
// The raw outputs times the scale, rounded (c), and |c| >> 12, below 2^15
// since |c| ≤ 2^26.
template <class DF>
HWY_INLINE void ScaleAndMagnitude(DF df, hn::Vec<DF> product, hn::Vec<hn::RebindToSigned<DF>>& scaled,
                                  hn::Vec<hn::RebindToSigned<DF>>& magnitude) {
  scaled = RoundScaled(df, product);
  magnitude = hn::ShiftRight<12>(hn::Abs(scaled));
}

// q where sign is positive, −q where it is negative, 0 where it is 0 (q is
// then 0 as well).
template <class V>
HWY_INLINE V ApplySign(V q, V sign) {
#if JPEGK_X86
  if constexpr (IsX86Width(hn::MaxLanes(hn::DFromV<V>()) * sizeof(int16_t))) return SignX86(q, sign);
#endif
  return hn::IfThenElse(hn::Lt(sign, hn::Zero(hn::DFromV<V>())), hn::Neg(q), q);
}

// Quantises two vectors of raw outputs, times their scales, into 16-bit
// lanes: the saturating pack leaves, in each 128-bit half, the four lanes of
// a then the four of b, which are divided there, 16 at a time, with bias16,
// reciprocal16 and shift16 laid out alike.
template <class DF, class VU>
HWY_INLINE hn::Vec<hn::Repartition<int16_t, DF>> QuantisePacked(DF df, hn::Vec<DF> a, hn::Vec<DF> b,
                                                                hn::Vec<DF> scaleA, hn::Vec<DF> scaleB,
                                                                VU bias16, VU reciprocal16, VU shift16) {
  const hn::Repartition<int16_t, DF> dPair;
  const hn::RebindToUnsigned<decltype(dPair)> dPairU;
  hn::Vec<hn::RebindToSigned<DF>> scaledA, magnitudeA, scaledB, magnitudeB;
  ScaleAndMagnitude(df, hn::Mul(a, scaleA), scaledA, magnitudeA);
  ScaleAndMagnitude(df, hn::Mul(b, scaleB), scaledB, magnitudeB);
  const auto sixteenths =
      hn::Add(hn::BitCast(dPairU, hn::ReorderDemote2To(dPair, magnitudeA, magnitudeB)), bias16);
  const auto quotient = hn::MulHigh(hn::MulHigh(sixteenths, reciprocal16), shift16);
  return ApplySign(hn::BitCast(dPair, quotient), hn::ReorderDemote2To(dPair, scaledA, scaledB));
}

// Within each 128-bit half, pairs[j] holds frequencies v = 0-3 of columns
// u = 2j and 2j + 1, as QuantisePacked leaves them; afterwards rows[v] holds
// row v, columns 0-7. In 16-bit lanes a transpose costs half the shuffles of
// one in floats.
template <class D16>
HWY_INLINE void TransposePacked(D16 d16, const hn::Vec<D16>* pairs, hn::Vec<D16>* rows) {
  const hn::Repartition<int64_t, D16> d64;
  // Columns 0, 2 / 1, 3 / 4, 6 / 5, 7 interleaved by frequency.
  const auto t0 = hn::InterleaveLower(d16, pairs[0], pairs[1]);
  const auto t1 = hn::InterleaveUpper(d16, pairs[0], pairs[1]);
  const auto t2 = hn::InterleaveLower(d16, pairs[2], pairs[3]);
  const auto t3 = hn::InterleaveUpper(d16, pairs[2], pairs[3]);
  // Columns 0-3 and 4-7 of two frequencies each.
  const auto w0 = hn::BitCast(d64, hn::InterleaveLower(d16, t0, t1));
  const auto w1 = hn::BitCast(d64, hn::InterleaveUpper(d16, t0, t1));
  const auto w2 = hn::BitCast(d64, hn::InterleaveLower(d16, t2, t3));
  const auto w3 = hn::BitCast(d64, hn::InterleaveUpper(d16, t2, t3));
  rows[0] = hn::BitCast(d16, hn::InterleaveLower(d64, w0, w2));
  rows[1] = hn::BitCast(d16, hn::InterleaveUpper(d64, w0, w2));
  rows[2] = hn::BitCast(d16, hn::InterleaveLower(d64, w1, w3));
  rows[3] = hn::BitCast(d16, hn::InterleaveUpper(d64, w1, w3));
}

// An 8 × 8 block of floats in eight-lane vectors (the 256-bit x86 targets
// keep it in registers): row[r] holds row r.
template <class D>
struct FloatBlock {
  hn::Vec<D> row[8];
};

template <class D>
HWY_INLINE void Transpose(D d, FloatBlock<D>& block) {
  using V = hn::Vec<D>;
  V* r = block.row;
  // Within each 128-bit half first, then across the halves.
  Transpose4(d, r[0], r[1], r[2], r[3]);
  Transpose4(d, r[4], r[5], r[6], r[7]);
  // r[i] now holds column i of rows 0-3 in its low half and column i + 4 of
  // rows 0-3 in its high half; r[4 + i] the same for rows 4-7.
  for (int i = 0; i < 4; ++i) {
    const V top = r[i], bottom = r[4 + i];
    r[i] = hn::ConcatLowerLower(d, bottom, top);
    r[4 + i] = hn::ConcatUpperUpper(d, bottom, top);
  }
}

// Quantises a block of eight-lane vectors held by columns (row[u] lane v is
// frequency (u, v)) and turns it into rows: columns u and u + 1 are packed
// together, the low halves carrying v = 0-3 and the high halves v = 4-7.
template <class DF>
HWY_INLINE void StoreTransposedQuotients(DF df, FloatBlock<DF>& block, const ForwardQuantTable* table,
                                         int16_t* out) {
  const hn::Repartition<int16_t, DF> dPair;
  const hn::RebindToUnsigned<decltype(dPair)> dPairU;
  hn::Vec<decltype(dPair)> pairs[4];
  for (int j = 0; j < 4; ++j) {
    const int u = 2 * j;
    // The scale is symmetric in u and v.
    pairs[j] = QuantisePacked(
        df, block.row[u], block.row[u + 1], hn::Load(df, table->scale + 8 * u),
        hn::Load(df, table->scale + 8 * u + 8), hn::Load(dPairU, table->bias16 + 16 * j),
        hn::Load(dPairU, table->reciprocal16 + 16 * j), hn::Load(dPairU, table->shift16 + 16 * j));
  }
  hn::Vec<decltype(dPair)> rows[4];
  TransposePacked(dPair, pairs, rows);
  // rows[v] holds rows v and v + 4: two rows in a row per store.
  for (int v = 0; v < 4; v += 2) {
    hn::StoreU(hn::ConcatLowerLower(dPair, rows[v + 1], rows[v]), dPair, out + 8 * v);
    hn::StoreU(hn::ConcatUpperUpper(dPair, rows[v + 1], rows[v]), dPair, out + 8 * v + 32);
  }
}

// Transforms and quantises kCount blocks, writing their coefficients one
// after the other; each stage runs on every block before the next, so that
// the blocks' dependency chains overlap.
template <int kCount>
HWY_INLINE void ForwardDctQuantBlocks(const uint8_t* const* src, int srcStep, const ForwardQuantTable* table,
                                      int16_t* out) {
  using DF = hn::CappedTag<float, 8>;
  using VI = hn::Vec<hn::RebindToSigned<DF>>;
  const DF df;
  const hn::RebindToSigned<DF> di;
  const hn::Rebind<uint8_t, DF> d8;
  const auto k = [df](float c) { return hn::Set(df, c); };
  const auto toFloat = [df](VI x) { return hn::ConvertTo(df, x); };

  // Down the columns, from the samples in integer lanes: row[v] holds
  // frequency v of every column, of the samples less 128.
  FloatBlock<DF> block[kCount];
  for (int b = 0; b < kCount; ++b) {
    hn::Vec<DF>* const row = block[b].row;
    ForwardAan8<true>(
        [&](int y) {
          return hn::PromoteTo(di, hn::LoadU(d8, src[b] + static_cast<std::ptrdiff_t>(y) * srcStep));
        },
        toFloat, k, [row](int v, hn::Vec<DF> x) { row[v] = x; });
  }
  // Along the rows, after turning columns into rows.
  for (int b = 0; b < kCount; ++b) Transpose(df, block[b]);
  for (int b = 0; b < kCount; ++b) ForwardAan8(block[b].row, k);
  // row[u] holds the frequencies v of column u.
  for (int b = 0; b < kCount; ++b) StoreTransposedQuotients(df, block[b], table, out + 64 * b);
}
#else
// Transposes the 4 × 4 floats of four vectors 4 floats apart from `from`
// into four such vectors at `to`.
template <class DF>
HWY_INLINE void TransposeQuarter(DF df, const float* from, float* to) {
  auto a = hn::Load(df, from), b = hn::Load(df, from + 4), c = hn::Load(df, from + 8),
       e = hn::Load(df, from + 12);
  Transpose4(df, a, b, c, e);
  hn::Store(a, df, to);
  hn::Store(b, df, to + 4);
  hn::Store(c, df, to + 8);
  hn::Store(e, df, to + 12);
}

// Transposes an 8 × 8 block of four-lane vectors (see
// ForwardDctQuantBlocks) from `from` into `to`: each quarter on its own, the
// off-diagonal ones changing places.
template <class DF>
HWY_INLINE void TransposeBlock(DF df, const float* from, float* to) {
  for (int h = 0; h < 2; ++h) {
    for (int g = 0; g < 2; ++g) TransposeQuarter(df, from + 4 * (8 * h + 4 * g), to + 4 * (8 * g + 4 * h));
  }
}

// Transforms and quantises kCount blocks, writing their coefficients one
// after the other; each stage runs on every block before the next, so that
// the blocks' dependency chains overlap. A block is kept in memory as 16
// vectors of four floats (the width every target has, and SVE's sizeless
// vectors cannot be held in arrays): the one at 4 · (8h + r) holds row r,
// columns 4h to 4h + 3; each stage loads its vectors and stores its results.
template <int kCount>
HWY_INLINE void ForwardDctQuantBlocks(const uint8_t* const* src, int srcStep, const ForwardQuantTable* table,
                                      int16_t* out) {
  using DF = hn::CappedTag<float, 4>;
  using VF = hn::Vec<DF>;
  using VI = hn::Vec<hn::RebindToSigned<DF>>;
  const DF df;
  const hn::RebindToSigned<DF> di;
  const hn::Rebind<uint8_t, DF> d8;
  const hn::Rebind<int16_t, DF> d16;
  const auto k = [df](float c) { return hn::Set(df, c); };
  HWY_ALIGN float columns[kCount][64], rows[kCount][64];

  // Down the columns, from the samples in integer lanes: vector (h, v)
  // holds frequency v of columns 4h on, of the samples less 128.
  for (int b = 0; b < kCount; ++b) {
    for (int h = 0; h < 2; ++h) {
      const uint8_t* const first = src[b] + 4 * h;
      float* const to = columns[b] + 32 * h;
      ForwardAan8<true>(
          [&](int y) {
            return hn::PromoteTo(di, hn::LoadU(d8, first + static_cast<std::ptrdiff_t>(y) * srcStep));
          },
          [df](VI x) { return hn::ConvertTo(df, x); }, k, [&](int v, VF x) { hn::Store(x, df, to + 4 * v); });
    }
  }
  // Along the rows, after turning columns into rows.
  for (int b = 0; b < kCount; ++b) TransposeBlock(df, columns[b], rows[b]);
  for (int b = 0; b < kCount; ++b) {
    for (int h = 0; h < 2; ++h) {
      float* const at = rows[b] + 32 * h;
      ForwardAan8<false>([&](int u) { return hn::Load(df, at + 4 * u); }, [](VF x) { return x; }, k,
                         [&](int u, VF x) { hn::Store(x, df, at + 4 * u); });
    }
  }
  for (int b = 0; b < kCount; ++b) {
    TransposeBlock(df, rows[b], columns[b]);
    for (int h = 0; h < 2; ++h) {
      for (int v = 0; v < 8; ++v) {
        const size_t index = static_cast<size_t>(v) * 8 + static_cast<size_t>(4 * h);
        hn::StoreU(
            hn::DemoteTo(d16, Quantise(df, hn::Load(df, columns[b] + 32 * h + 4 * v), table->scale + index,
                                       table->bias + index, table->reciprocal + index)),
            d16, out + 64 * b + index);
      }
    }
  }
}
#endif

void ForwardDctQuant(const uint8_t* src, int srcStep, const ForwardQuantTable* table, int16_t* out) {
  ForwardDctQuantBlocks<1>(&src, srcStep, table, out);
}

#if JPEGK_X86_256
// A row of a table in the layout of the kernels that hold blocks side by
// side: the 256-bit vectors take it as laid out (the same entries for both
// halves), the 512-bit ones its first 128 bits in each block.
template <class D>
HWY_INLINE hn::Vec<D> LoadSideBySide(D d, const hn::TFromD<D>* row) {
  if constexpr (hn::MaxLanes(d) * sizeof(hn::TFromD<D>) == 64) {
    return hn::LoadDup128(d, row);
  } else {
    return hn::Load(d, row);
  }
}

// Quantises frequencies v = 4p to 4p + 3 of the blocks TransformSideBySide
// leaves (frequency[u] holds those of each block in its 128-bit block,
// times 2^16), all quantised with table; afterwards rows[i] holds row
// 4p + i of each block in its 128-bit block.
template <class DF>
HWY_INLINE void QuantiseSideBySide(DF df, const hn::Vec<DF>* frequency, int p, const ForwardQuantTable* table,
                                   hn::Vec<hn::Repartition<int16_t, DF>>* rows) {
  const hn::Repartition<int16_t, DF> dPair;
  const hn::RebindToUnsigned<decltype(dPair)> dPairU;
  hn::Vec<decltype(dPair)> pairs[4];
  for (int j = 0; j < 4; ++j) {
    const int u = 2 * j;
    const size_t entry = static_cast<size_t>(64 * p + 16 * j);
    pairs[j] = QuantisePacked(df, frequency[u], frequency[u + 1],
                              LoadSideBySide(df, table->pairScale + 64 * p + 8 * u),
                              LoadSideBySide(df, table->pairScale + 64 * p + 8 * u + 8),
                              LoadSideBySide(dPairU, table->pairBias16 + entry),
                              LoadSideBySide(dPairU, table->pairReciprocal16 + entry),
                              LoadSideBySide(dPairU, table->pairShift16 + entry));
  }
  TransposePacked(dPair, pairs, rows);
}

// The transform of blocks side by side, one in each 128-bit block of DF's
// vectors. samples[y] holds row y of every block as 16-bit samples, in
// which the column pass forms its integer sums for all blocks at once; the
// interleave with zeros that widens them to 32 bits puts columns 0-3 (then
// 4-7) of each block in its 128-bit block, as the sums times 2^16, which
// the float operations keep exactly (pairScale takes the factor back off).
// Between the passes each block is transposed on its own, 4 × 4 floats at a
// time, with none of the shuffles across blocks a block per vector needs.
// Afterwards row[p][u] holds frequencies v = 4p to 4p + 3 of frequency u.
template <class DF>
HWY_INLINE void TransformSideBySide(DF df, const hn::Vec<hn::Repartition<int16_t, DF>>* samples,
                                    hn::Vec<DF> (&row)[2][8]) {
  using VF = hn::Vec<DF>;
  const hn::RebindToSigned<DF> di;
  const hn::Repartition<int16_t, DF> d16;
  const auto k = [df](float c) { return hn::Set(df, c); };
  const auto zero = hn::Zero(d16);
  const auto lowHalves = [&](hn::Vec<decltype(d16)> x) {
    return hn::ConvertTo(df, hn::BitCast(di, hn::InterleaveLower(d16, zero, x)));
  };
  const auto highHalves = [&](hn::Vec<decltype(d16)> x) {
    return hn::ConvertTo(df, hn::BitCast(di, hn::InterleaveUpper(d16, zero, x)));
  };
  // column[h][v] holds frequency v of columns 4h to 4h + 3; both halves take
  // the same integer sums.
  VF column[2][8];
  const auto sample = [samples](int y) { return samples[y]; };
  ForwardAan8<true>(sample, lowHalves, k, [&](int v, VF x) { column[0][v] = x; });
  ForwardAan8<true>(sample, highHalves, k, [&](int v, VF x) { column[1][v] = x; });
  // row[p][x] holds frequencies v = 4p to 4p + 3 of column x, then row[p][u]
  // those of frequency u.
  for (int h = 0; h < 2; ++h) {
    for (int p = 0; p < 2; ++p) {
      VF* const c = column[h] + 4 * p;
      Transpose4(df, c[0], c[1], c[2], c[3]);
      for (int i = 0; i < 4; ++i) row[p][4 * h + i] = c[i];
    }
  }
  for (int p = 0; p < 2; ++p) ForwardAan8(row[p], k);
}

// Two blocks side by side, first in the low 128-bit half of every vector and
// second in the high half.
template <class DF>
HWY_INLINE void ForwardDctQuantSideBySide(DF df, const uint8_t* first, const uint8_t* second, int srcStep,
                                          const ForwardQuantTable* table, int16_t* out) {
  const hn::Repartition<int16_t, DF> d16;
  const hn::RebindToUnsigned<decltype(d16)> du16;
  const hn::Rebind<uint8_t, decltype(d16)> d8;
  const hn::Half<decltype(d8)> dRow;
  hn::Vec<decltype(d16)> samples[8];
  for (int y = 0; y < 8; ++y) {
    const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(y) * srcStep;
    // Blocks next to each other (most pairs) take one load per row.
    const auto bytes = second == first + 8 ? hn::LoadU(d8, first + offset)
                                           : hn::Combine(d8, hn::LoadU(dRow, second + offset),
                                                         hn::LoadU(dRow, first + offset));
    samples[y] = hn::BitCast(d16, hn::PromoteTo(du16, bytes));
  }
  hn::Vec<DF> row[2][8];
  TransformSideBySide(df, samples, row);
  for (int p = 0; p < 2; ++p) {
    hn::Vec<decltype(d16)> rows[4];
    QuantiseSideBySide(df, row[p], p, table, rows);
    // rows[i] holds row 4p + i of first, then of second: two rows in a row
    // per store.
    for (int i = 0; i < 4; i += 2) {
      const int v = 4 * p + i;
      hn::StoreU(hn::ConcatLowerLower(d16, rows[i + 1], rows[i]), d16, out + 8 * v);
      hn::StoreU(hn::ConcatUpperUpper(d16, rows[i + 1], rows[i]), d16, out + 64 + 8 * v);
    }
  }
}
#endif

#if JPEGK_X86_512
// Four blocks side by side, one in each 128-bit block of 512-bit vectors:
// the two of pair a, then the two of pair b, both pairs quantised with the
// table of a (which b shares). Their coefficients go to outA and outB.
HWY_INLINE void ForwardDctQuantFourSideBySide(const BlockPair& a, const BlockPair& b, int16_t* outA,
                                              int16_t* outB) {
  const hn::ScalableTag<float> df;
  const hn::Repartition<int16_t, decltype(df)> d16;
  const hn::RebindToUnsigned<decltype(d16)> du16;
  const hn::Rebind<uint8_t, decltype(d16)> d8;
  const hn::Half<decltype(d8)> dPairRow;
  const hn::Half<decltype(dPairRow)> dRow;
  // Row y of a pair's two blocks, in 16 bytes.
  const auto pairRow = [&](const BlockPair& pair, int y) {
    const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(y) * pair.srcStep;
    return pair.second == pair.first + 8 ? hn::LoadU(dPairRow, pair.first + offset)
                                         : hn::Combine(dPairRow, hn::LoadU(dRow, pair.second + offset),
                                                       hn::LoadU(dRow, pair.first + offset));
  };
  hn::Vec<decltype(d16)> samples[8];
  for (int y = 0; y < 8; ++y) {
    samples[y] = hn::BitCast(d16, hn::PromoteTo(du16, hn::Combine(d8, pairRow(b, y), pairRow(a, y))));
  }
  hn::Vec<decltype(df)> row[2][8];
  TransformSideBySide(df, samples, row);
  int16_t* const out[4] = {outA, outA + 64, outB, outB + 64};
  for (int p = 0; p < 2; ++p) {
    hn::Vec<decltype(d16)> rows[4];
    QuantiseSideBySide(df, row[p], p, a.table, rows);
    // rows[i] holds row 4p + i of each block; rows 4p to 4p + 3 of a block
    // are 64 bytes in a row.
    TransposeBlocks4X86(rows);
    for (int i = 0; i < 4; ++i) hn::StoreU(rows[i], d16, out[i] + 32 * p);
  }
}

// Pairs that share a table go two at a time through
// ForwardDctQuantFourSideBySide: a pair waits for the next one with its
// table (up to two wait, one per table, as a colour run alternates luma and
// chroma pairs), and one that finds no partner goes through the 256-bit
// pair kernel.
HWY_INLINE void ForwardDctQuantPairsFour(const BlockPair* pairs, int count, int16_t* out) {
  struct Waiting {
    const BlockPair* pair;
    int16_t* out;
  };
  Waiting waiting[2];
  int waitingCount = 0;
  const auto alone = [](const Waiting& w) {
    ForwardDctQuantSideBySide(hn::CappedTag<float, 8>(), w.pair->first, w.pair->second, w.pair->srcStep,
                              w.pair->table, w.out);
  };
  for (int i = 0; i < count; ++i) {
    const Waiting current = {pairs + i, out + 128 * static_cast<std::ptrdiff_t>(i)};
    int match = 0;
    while (match < waitingCount && waiting[match].pair->table != current.pair->table) ++match;
    if (match < waitingCount) {
      ForwardDctQuantFourSideBySide(*waiting[match].pair, *current.pair, waiting[match].out, current.out);
      if (match == 0 && waitingCount == 2) waiting[0] = waiting[1];
      --waitingCount;
      continue;
    }
    if (waitingCount == 2) {
      alone(waiting[0]);
      waiting[0] = waiting[1];
      --waitingCount;
    }
    waiting[waitingCount++] = current;
  }
  for (int w = 0; w < waitingCount; ++w) alone(waiting[w]);
}
#endif

// GCC schedules instructions before register allocation only where asked
// (it does not by default on x86). In the pair kernel, whose long dependency
// chains leave the processor short of ready work in source order, that pass
// keeps fewer values live at once and spreads the chains: several per cent
// off a pair. The options change no arithmetic, and the kernel files are
// compiled without FMA contraction.
#if defined(__GNUC__) && !defined(__clang__)
#define JPEGK_SCHEDULE_INSNS __attribute__((optimize("schedule-insns", "sched-pressure")))
#else
#define JPEGK_SCHEDULE_INSNS
#endif

// Pair after pair, each with its own row step and table: a run per call
// saves the call and the set-up of the constants for each pair.
JPEGK_SCHEDULE_INSNS void ForwardDctQuantPairs(const BlockPair* pairs, int count, int16_t* out) {
#if JPEGK_X86_512
  ForwardDctQuantPairsFour(pairs, count, out);
#else
  for (int i = 0; i < count; ++i) {
    int16_t* const coefficients = out + 128 * static_cast<std::ptrdiff_t>(i);
#if JPEGK_X86_256
    ForwardDctQuantSideBySide(hn::CappedTag<float, 8>(), pairs[i].first, pairs[i].second, pairs[i].srcStep,
                              pairs[i].table, coefficients);
#else
    const uint8_t* const src[2] = {pairs[i].first, pairs[i].second};
    ForwardDctQuantBlocks<2>(src, pairs[i].srcStep, pairs[i].table, coefficients);
#endif
  }
#endif
}

#endif

// NOLINTNEXTLINE(google-readability-namespace-comments)
}  // namespace HWY_NAMESPACE
}  // namespace jpegk
HWY_AFTER_NAMESPACE();

#endif
