// The vector kernel sets, one per SIMD target, generated from this one file by
// Highway's foreach_target. Each kernel computes exactly what its scalar
// reference computes (same fixed-point steps, same float operations in the
// same order), so the stream does not depend on the target; the ends of rows
// that do not fill a vector are left to the scalar reference.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "jpeg/kernels/VectorKernels.cpp"
#ifndef HWY_DISABLED_TARGETS
#define HWY_DISABLED_TARGETS (HWY_SSSE3 | HWY_AVX3_DL)
#endif
#include "jpeg/kernels/VectorKernels.h"

#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cstddef>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "jpeg/kernels/AanTransform-inl.h"
#include "jpeg/kernels/FastHuffman.h"
#include "jpeg/kernels/ScalarReference.h"

#ifndef JPEGK_VECTOR_TABLES
#define JPEGK_VECTOR_TABLES
namespace jpegk {
namespace {

// The zig-zag order walked along the anti-diagonals, as a constant the bit
// tables below are built from.
struct ZigzagOrder {
  int natural[64];
};

constexpr ZigzagOrder MakeZigzagOrder() {
  ZigzagOrder order{};
  int k = 0;
  for (int sum = 0; sum < 15; ++sum) {
    for (int i = 0; i <= sum; ++i) {
      const int row = sum % 2 == 0 ? sum - i : i;
      const int column = sum - row;
      if (row < 8 && column < 8) order.natural[k++] = row * 8 + column;
    }
  }
  return order;
}

// The zig-zag order as byte shuffles for the 128-bit targets: a block's
// bytes sit in four 16-byte groups, group g holding rows 2g and 2g + 1; each
// is shuffled by index[c][g] into the zig-zag positions 16c to 16c + 15 it
// holds (0x80, giving 0, elsewhere), and the four results ORed.
struct ZigzagShuffles128 {
  alignas(16) uint8_t index[4][4][16];
};

constexpr ZigzagShuffles128 MakeZigzagShuffles128() {
  const ZigzagOrder order = MakeZigzagOrder();
  ZigzagShuffles128 shuffles{};
  for (int k = 0; k < 64; ++k) {
    const int row = order.natural[k] / 8;
    const int column = order.natural[k] % 8;
    for (int g = 0; g < 4; ++g) {
      shuffles.index[k / 16][g][k % 16] = g == row / 2 ? static_cast<uint8_t>((row & 1) * 8 + column) : 0x80;
    }
  }
  return shuffles;
}

constexpr ZigzagShuffles128 kZigzagShuffles128 = MakeZigzagShuffles128();

// The zig-zag order as byte shuffles for the 256-bit targets. A block's bytes,
// one per coefficient, sit in four 16-byte groups, group s holding row
// (s & 1) + 4(s >> 1) then the row two below it; each group broadcast to
// both halves of a register is shuffled by index[j][s] into the zig-zag
// positions 32j to 32j + 31 it holds (0x80, giving 0, elsewhere), and the
// four results ORed.
struct ZigzagShuffles {
  alignas(32) uint8_t index[2][4][32];
};

constexpr ZigzagShuffles MakeZigzagShuffles() {
  const ZigzagOrder order = MakeZigzagOrder();
  ZigzagShuffles shuffles{};
  for (int k = 0; k < 64; ++k) {
    const int row = order.natural[k] / 8;
    const int column = order.natural[k] % 8;
    const int group = (row >> 2) * 2 + (row & 1);
    for (int s = 0; s < 4; ++s) {
      shuffles.index[k / 32][s][k % 32] =
          s == group ? static_cast<uint8_t>(((row >> 1) & 1) * 8 + column) : 0x80;
    }
  }
  return shuffles;
}

constexpr ZigzagShuffles kZigzagShuffles = MakeZigzagShuffles();

#if defined(__x86_64__) || defined(__i386__)
// LZCNT is reported in bit 5 of ECX of the extended leaf 0x80000001.
[[maybe_unused]] bool HasLzcnt() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  return __get_cpuid(0x80000001u, &eax, &ebx, &ecx, &edx) != 0 && ((ecx >> 5) & 1u) != 0;
}
#endif

}  // namespace
}  // namespace jpegk
#endif

HWY_BEFORE_NAMESPACE();
namespace jpegk {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// The one-lane baseline target has none of the 128-bit operations used here;
// there the scalar reference stands in.
#if HWY_TARGET != HWY_SCALAR

// The fixed-point T.871 conversion of the scalar reference on 16-bit lanes:
// five multiplies, three for luma and one for each difference from it.
template <class D16>
class ColourConverter {
 public:
  using V = hn::Vec<D16>;
  explicit ColourConverter(D16 d)
      : yR_(hn::Set(d, 19595)),
        yG_(hn::Set(d, 38470)),
        yB_(hn::Set(d, 7471)),
        cbScale_(hn::Set(d, 36984)),
        crScale_(hn::Set(d, 46744)),
        cbBias_(hn::Set(d, 2021)),
        crBias_(hn::Set(d, 6895)),
        half_(hn::Set(d, 128)),
        complementBase_(hn::Set(d, 65453)) {}

  HWY_INLINE void Convert(V r, V g, V b, V& y, V& cb, V& cr) const {
    ConvertTimes256(hn::ShiftLeft<8>(r), hn::ShiftLeft<8>(g), hn::ShiftLeft<8>(b), y, cb, cr);
  }

  // The same from 256 · r, 256 · g and 256 · b.
  HWY_INLINE void ConvertTimes256(V r256, V g256, V b256, V& y, V& cb, V& cr) const {
    const V luma = hn::Add(hn::Add(hn::MulHigh(r256, yR_), hn::MulHigh(g256, yG_)), hn::MulHigh(b256, yB_));
    y = hn::ShiftRight<8>(hn::Add(luma, half_));
    // The rounded mean of 256 · b and 65453 − luma is B − Y in units of
    // 1/128, offset: a difference that fits 16-bit lanes.
    const V complement = hn::Sub(complementBase_, luma);
    cb = hn::ShiftRight<7>(hn::Sub(hn::MulHigh(hn::AverageRound(b256, complement), cbScale_), cbBias_));
    cr = hn::ShiftRight<7>(hn::Sub(hn::MulHigh(hn::AverageRound(r256, complement), crScale_), crBias_));
  }

 private:
  V yR_, yG_, yB_, cbScale_, crScale_, cbBias_, crBias_, half_, complementBase_;
};

// Stores 16-bit lanes that hold bytes.
template <class D8, class V>
HWY_INLINE void StoreBytes(D8 d8, V v, uint8_t* out) {
  hn::StoreU(hn::DemoteTo(d8, hn::BitCast(hn::RebindToSigned<hn::DFromV<V>>(), v)), d8, out);
}

void RgbToYCbCr(const uint8_t* rgb, int srcStep, int width, int rows, uint8_t* y, uint8_t* cb, uint8_t* cr,
                int dstStep) {
  const hn::ScalableTag<uint16_t> d16;
  const hn::Rebind<uint8_t, decltype(d16)> d8;
  const int lanes = static_cast<int>(hn::Lanes(d16));
  const ColourConverter<decltype(d16)> converter(d16);
  for (int row = 0; row < rows; ++row) {
    const uint8_t* in = rgb + static_cast<std::ptrdiff_t>(row) * srcStep;
    const std::ptrdiff_t base = static_cast<std::ptrdiff_t>(row) * dstStep;
    int i = 0;
    for (; i + lanes <= width; i += lanes) {
      hn::Vec<decltype(d8)> r8, g8, b8;
      hn::LoadInterleaved3(d8, in + 3 * i, r8, g8, b8);
      hn::Vec<decltype(d16)> luma, blue, red;
      converter.Convert(hn::PromoteTo(d16, r8), hn::PromoteTo(d16, g8), hn::PromoteTo(d16, b8), luma, blue,
                        red);
      StoreBytes(d8, luma, y + base + i);
      StoreBytes(d8, blue, cb + base + i);
      StoreBytes(d8, red, cr + base + i);
    }
    if (i < width) {
      scalar::RgbToYCbCr(in + 3 * i, srcStep, width - i, 1, y + base + i, cb + base + i, cr + base + i,
                         dstStep);
    }
  }
}

#if HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_SSE4
// Bytes back from the 16-bit lanes of lo and hi, each 128-bit block holding
// those of lo then those of hi: the exact inverse of interleaving the bytes
// of each block with zeros, lower halves into lo and upper into hi.
template <class D8>
HWY_INLINE hn::Vec<D8> PackBlockBytes(D8 /*d8*/, hn::Vec<hn::Repartition<uint16_t, D8>> lo,
                                      hn::Vec<hn::Repartition<uint16_t, D8>> hi) {
  if constexpr (hn::MaxLanes(D8()) == 32) {
    return hn::Vec<D8>{_mm256_packus_epi16(lo.raw, hi.raw)};
  } else {
    return hn::Vec<D8>{_mm_packus_epi16(lo.raw, hi.raw)};
  }
}
#endif

void PlanarToYCbCr(const uint8_t* r, const uint8_t* g, const uint8_t* b, int srcStep, int width, int rows,
                   uint8_t* y, uint8_t* cb, uint8_t* cr, int dstStep) {
#if HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_SSE4
  // A whole vector of bytes per plane: interleaving zeros below the bytes
  // gives 256 times each sample in 16-bit lanes for no shift, and the pack
  // that returns the results restores the order the interleave changed.
  const hn::CappedTag<uint8_t, 32> d8;
  const hn::Repartition<uint16_t, decltype(d8)> d16;
  const auto zero = hn::Zero(d8);
#else
  const hn::ScalableTag<uint16_t> d16;
  const hn::Rebind<uint8_t, decltype(d16)> d8;
#endif
  const int lanes = static_cast<int>(hn::Lanes(d8));
  const ColourConverter<decltype(d16)> converter(d16);
  for (int row = 0; row < rows; ++row) {
    const std::ptrdiff_t in = static_cast<std::ptrdiff_t>(row) * srcStep;
    const std::ptrdiff_t base = static_cast<std::ptrdiff_t>(row) * dstStep;
    int i = 0;
    for (; i + lanes <= width; i += lanes) {
#if HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_SSE4
      const auto r8 = hn::LoadU(d8, r + in + i), g8 = hn::LoadU(d8, g + in + i),
                 b8 = hn::LoadU(d8, b + in + i);
      hn::Vec<decltype(d16)> lumaLo, blueLo, redLo, lumaHi, blueHi, redHi;
      converter.ConvertTimes256(hn::BitCast(d16, hn::InterleaveLower(d8, zero, r8)),
                                hn::BitCast(d16, hn::InterleaveLower(d8, zero, g8)),
                                hn::BitCast(d16, hn::InterleaveLower(d8, zero, b8)), lumaLo, blueLo, redLo);
      converter.ConvertTimes256(hn::BitCast(d16, hn::InterleaveUpper(d8, zero, r8)),
                                hn::BitCast(d16, hn::InterleaveUpper(d8, zero, g8)),
                                hn::BitCast(d16, hn::InterleaveUpper(d8, zero, b8)), lumaHi, blueHi, redHi);
      hn::StoreU(PackBlockBytes(d8, lumaLo, lumaHi), d8, y + base + i);
      hn::StoreU(PackBlockBytes(d8, blueLo, blueHi), d8, cb + base + i);
      hn::StoreU(PackBlockBytes(d8, redLo, redHi), d8, cr + base + i);
#else
      hn::Vec<decltype(d16)> luma, blue, red;
      converter.Convert(hn::PromoteTo(d16, hn::LoadU(d8, r + in + i)),
                        hn::PromoteTo(d16, hn::LoadU(d8, g + in + i)),
                        hn::PromoteTo(d16, hn::LoadU(d8, b + in + i)), luma, blue, red);
      StoreBytes(d8, luma, y + base + i);
      StoreBytes(d8, blue, cb + base + i);
      StoreBytes(d8, red, cr + base + i);
#endif
    }
    if (i < width) {
      scalar::PlanarToYCbCr(r + in + i, g + in + i, b + in + i, srcStep, width - i, 1, y + base + i,
                            cb + base + i, cr + base + i, dstStep);
    }
  }
}

void DownsampleH2V2(const uint8_t* row0, const uint8_t* row1, int inWidth, uint8_t* out) {
  const hn::ScalableTag<uint16_t> d16;
  const hn::RebindToSigned<decltype(d16)> di16;
  const hn::Repartition<uint8_t, decltype(d16)> dPairs;
  const hn::Rebind<uint8_t, decltype(d16)> d8;
  const int lanes = static_cast<int>(hn::Lanes(d16));
  const int outWidth = inWidth / 2;
  // 1, 2, 1, 2, …: the ties of even and odd output columns (lanes is even).
  const auto low = hn::Set(d16, 0xFF);
  const auto bias = hn::Add(hn::And(hn::Iota(d16, 0), hn::Set(d16, 1)), hn::Set(d16, 1));
  int i = 0;
#if HWY_TARGET == HWY_AVX2
  // Horizontal pairs summed by a multiply-add of the bytes with ones, and
  // two vectors of means packed into one; the pack interleaves the 128-bit
  // blocks of the two, which the permutation puts back in order.
  const __m256i ones = _mm256_set1_epi8(1);
  for (; i + 32 <= outWidth; i += 32) {
    __m256i means[2];
    for (int half = 0; half < 2; ++half) {
      const auto* a = reinterpret_cast<const __m256i*>(row0 + 2 * i + 32 * half);
      const auto* b = reinterpret_cast<const __m256i*>(row1 + 2 * i + 32 * half);
      const __m256i sum = _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_loadu_si256(a), ones),
                                           _mm256_maddubs_epi16(_mm256_loadu_si256(b), ones));
      means[half] = _mm256_srli_epi16(_mm256_add_epi16(sum, bias.raw), 2);
    }
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(means[0], means[1]), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), packed);
  }
#endif
  for (; i + lanes <= outWidth; i += lanes) {
    const auto a = hn::BitCast(d16, hn::LoadU(dPairs, row0 + 2 * i));
    const auto b = hn::BitCast(d16, hn::LoadU(dPairs, row1 + 2 * i));
    const auto sum = hn::Add(hn::Add(hn::And(a, low), hn::ShiftRight<8>(a)),
                             hn::Add(hn::And(b, low), hn::ShiftRight<8>(b)));
    const auto mean = hn::ShiftRight<2>(hn::Add(sum, bias));
    hn::StoreU(hn::DemoteTo(d8, hn::BitCast(di16, mean)), d8, out + i);
  }
  if (i < outWidth) scalar::DownsampleH2V2(row0 + 2 * i, row1 + 2 * i, inWidth - 2 * i, out + i);
}

// An 8 × 8 block of floats as vectors of `lanes` (8 or 4) floats: part[h][r]
// holds row r, columns lanes·h to lanes·h + lanes − 1.
template <class D>
struct FloatBlock {
  static constexpr size_t kLanes = hn::MaxLanes(D());
  static constexpr size_t kParts = 8 / kLanes;
  hn::Vec<D> part[kParts][8];
};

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

template <class D>
HWY_INLINE void Transpose(D d, FloatBlock<D>& block) {
  using V = hn::Vec<D>;
  if constexpr (FloatBlock<D>::kLanes == 8) {
    V* r = block.part[0];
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
  } else {
    V(&p)[2][8] = block.part;
    Transpose4(d, p[0][0], p[0][1], p[0][2], p[0][3]);
    Transpose4(d, p[0][4], p[0][5], p[0][6], p[0][7]);
    Transpose4(d, p[1][0], p[1][1], p[1][2], p[1][3]);
    Transpose4(d, p[1][4], p[1][5], p[1][6], p[1][7]);
    // The off-diagonal 4 × 4 quarters change places.
    for (int i = 0; i < 4; ++i) {
      const V upperRight = p[1][i];
      p[1][i] = p[0][4 + i];
      p[0][4 + i] = upperRight;
    }
  }
}

// The raw outputs times the scale, rounded to the nearest integer, ties to
// even. |c| stays far below 2^31 (a coefficient times 2^16 with |coefficient|
// under 2^11), so on x86 the plain conversion needs none of the overflow
// fix-up that NearestInt adds.
template <class DF>
HWY_INLINE hn::Vec<hn::RebindToSigned<DF>> RoundScaled(DF df, hn::Vec<DF> v) {
  (void)df;  // only the x86 branches below read its lane count
#if HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_AVX3
  if constexpr (hn::MaxLanes(df) == 8) return hn::Vec<hn::RebindToSigned<DF>>{_mm256_cvtps_epi32(v.raw)};
#endif
#if HWY_TARGET == HWY_SSE4
  if constexpr (hn::MaxLanes(df) == 4) return hn::Vec<hn::RebindToSigned<DF>>{_mm_cvtps_epi32(v.raw)};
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
#if HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_AVX3
  if constexpr (hn::MaxLanes(hn::DFromV<V>()) == 16) return V{_mm256_sign_epi16(q.raw, sign.raw)};
#endif
#if HWY_TARGET == HWY_SSE4
  if constexpr (hn::MaxLanes(hn::DFromV<V>()) == 8) return V{_mm_sign_epi16(q.raw, sign.raw)};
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

// Quantises a block of eight-lane vectors held by columns (part[0][u] lane v
// is frequency (u, v)) and turns it into rows: columns u and u + 1 are packed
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
        df, block.part[0][u], block.part[0][u + 1], hn::Load(df, table->scale + 8 * u),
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
  const DF df;
  const hn::RebindToSigned<DF> di;
  const hn::Rebind<uint8_t, DF> d8;
  const hn::Rebind<int16_t, DF> d16;
  using Block = FloatBlock<DF>;
  constexpr size_t kLanes = Block::kLanes;
  constexpr size_t kParts = Block::kParts;
  const AanConstants<hn::Vec<DF>> k = {hn::Set(df, kAan0707), hn::Set(df, kAan0382), hn::Set(df, kAan0541),
                                       hn::Set(df, kAan1306)};

  // Down the columns, from the samples in integer lanes: part[h][v] holds
  // frequency v of columns lanes·h on, of the samples less 128.
  Block block[kCount];
  for (int b = 0; b < kCount; ++b) {
    for (size_t h = 0; h < kParts; ++h) {
      hn::Vec<decltype(di)> samples[8];
      for (int y = 0; y < 8; ++y) {
        samples[y] =
            hn::PromoteTo(di, hn::LoadU(d8, src[b] + static_cast<std::ptrdiff_t>(y) * srcStep + h * kLanes));
      }
      ForwardAan8Shifted(df, samples, block[b].part[h], k);
    }
  }
  // Along the rows, after turning columns into rows.
  for (int b = 0; b < kCount; ++b) Transpose(df, block[b]);
  for (int b = 0; b < kCount; ++b) {
    for (size_t h = 0; h < kParts; ++h) ForwardAan8(block[b].part[h], k);
  }
  if constexpr (kLanes == 8) {
    // part[0][u] holds the frequencies v of column u.
    for (int b = 0; b < kCount; ++b) StoreTransposedQuotients(df, block[b], table, out + 64 * b);
  } else {
    for (int b = 0; b < kCount; ++b) {
      Transpose(df, block[b]);
      for (size_t h = 0; h < kParts; ++h) {
        for (int v = 0; v < 8; ++v) {
          const size_t index = static_cast<size_t>(v) * 8 + h * kLanes;
          hn::StoreU(hn::DemoteTo(d16, Quantise(df, block[b].part[h][v], table->scale + index,
                                                table->bias + index, table->reciprocal + index)),
                     d16, out + 64 * b + index);
        }
      }
    }
  }
}

void ForwardDctQuant(const uint8_t* src, int srcStep, const ForwardQuantTable* table, int16_t* out) {
  ForwardDctQuantBlocks<1>(&src, srcStep, table, out);
}

#if HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_AVX3
// Quantises frequencies v = 4p to 4p + 3 of two blocks as
// ForwardDctQuantSideBySide leaves them (frequency[u] holds those of first
// in its low half and those of second in its high half, times 2^16) and
// stores rows 4p to 4p + 3 of each.
template <class DF>
HWY_INLINE void StoreQuotientsSideBySide(DF df, const hn::Vec<DF>* frequency, int p,
                                         const ForwardQuantTable* table, int16_t* out) {
  const hn::Repartition<int16_t, DF> dPair;
  const hn::RebindToUnsigned<decltype(dPair)> dPairU;
  hn::Vec<decltype(dPair)> pairs[4];
  for (int j = 0; j < 4; ++j) {
    const int u = 2 * j;
    const size_t entry = static_cast<size_t>(64 * p + 16 * j);
    pairs[j] = QuantisePacked(
        df, frequency[u], frequency[u + 1], hn::Load(df, table->pairScale + 64 * p + 8 * u),
        hn::Load(df, table->pairScale + 64 * p + 8 * u + 8), hn::Load(dPairU, table->pairBias16 + entry),
        hn::Load(dPairU, table->pairReciprocal16 + entry), hn::Load(dPairU, table->pairShift16 + entry));
  }
  hn::Vec<decltype(dPair)> rows[4];
  TransposePacked(dPair, pairs, rows);
  // rows[i] holds row 4p + i of first, then of second: two rows in a row per
  // store.
  for (int i = 0; i < 4; i += 2) {
    const int v = 4 * p + i;
    hn::StoreU(hn::ConcatLowerLower(dPair, rows[i + 1], rows[i]), dPair, out + 8 * v);
    hn::StoreU(hn::ConcatUpperUpper(dPair, rows[i + 1], rows[i]), dPair, out + 64 + 8 * v);
  }
}

// Two blocks side by side, first in the low 128-bit half of every vector and
// second in the high half. Row y of both is one vector of 16-bit samples, in
// which the column pass forms its integer sums for both blocks at once; the
// interleave with zeros that widens them to 32 bits puts columns 0-3 (then
// 4-7) of each block in its half, as the sums times 2^16, which the float
// operations keep exactly (pairScale takes the factor back off). Between the
// passes and after them each half is transposed on its own, 4 × 4 floats and
// then 4 × 8 quotients at a time, with none of the shuffles across halves a
// block per vector needs.
template <class DF>
HWY_INLINE void ForwardDctQuantSideBySide(DF df, const uint8_t* first, const uint8_t* second, int srcStep,
                                          const ForwardQuantTable* table, int16_t* out) {
  using VF = hn::Vec<DF>;
  const hn::RebindToSigned<DF> di;
  const hn::Repartition<int16_t, DF> d16;
  const hn::RebindToUnsigned<decltype(d16)> du16;
  const hn::Rebind<uint8_t, decltype(d16)> d8;
  const hn::Half<decltype(d8)> dRow;
  const AanConstants<VF> k = {hn::Set(df, kAan0707), hn::Set(df, kAan0382), hn::Set(df, kAan0541),
                              hn::Set(df, kAan1306)};
  hn::Vec<decltype(d16)> samples[8];
  for (int y = 0; y < 8; ++y) {
    const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(y) * srcStep;
    // Blocks next to each other (most pairs) take one load per row.
    const auto bytes = second == first + 8 ? hn::LoadU(d8, first + offset)
                                           : hn::Combine(d8, hn::LoadU(dRow, second + offset),
                                                         hn::LoadU(dRow, first + offset));
    samples[y] = hn::BitCast(d16, hn::PromoteTo(du16, bytes));
  }
  const AanSums<hn::Vec<decltype(d16)>> sums = ShiftedAanSums(samples);
  const auto zero = hn::Zero(d16);
  const auto lowHalves = [&](hn::Vec<decltype(d16)> x) {
    return hn::ConvertTo(df, hn::BitCast(di, hn::InterleaveLower(d16, zero, x)));
  };
  const auto highHalves = [&](hn::Vec<decltype(d16)> x) {
    return hn::ConvertTo(df, hn::BitCast(di, hn::InterleaveUpper(d16, zero, x)));
  };
  // column[h][v] holds frequency v of columns 4h to 4h + 3.
  VF column[2][8];
  ForwardAan8FromSums(sums, lowHalves, column[0], k);
  ForwardAan8FromSums(sums, highHalves, column[1], k);
  // row[p][x] holds frequencies v = 4p to 4p + 3 of column x, then row[p][u]
  // those of frequency u.
  VF row[2][8];
  for (int h = 0; h < 2; ++h) {
    for (int p = 0; p < 2; ++p) {
      VF* const c = column[h] + 4 * p;
      Transpose4(df, c[0], c[1], c[2], c[3]);
      for (int i = 0; i < 4; ++i) row[p][4 * h + i] = c[i];
    }
  }
  for (int p = 0; p < 2; ++p) ForwardAan8(row[p], k);
  StoreQuotientsSideBySide(df, row[0], 0, table, out);
  StoreQuotientsSideBySide(df, row[1], 1, table, out);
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
  for (int i = 0; i < count; ++i) {
    int16_t* const coefficients = out + 128 * static_cast<std::ptrdiff_t>(i);
#if HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_AVX3
    ForwardDctQuantSideBySide(hn::CappedTag<float, 8>(), pairs[i].first, pairs[i].second, pairs[i].srcStep,
                              pairs[i].table, coefficients);
#else
    const uint8_t* const src[2] = {pairs[i].first, pairs[i].second};
    ForwardDctQuantBlocks<2>(src, pairs[i].srcStep, pairs[i].table, coefficients);
#endif
  }
}

// The coefficients of a block in zig-zag order, saturated to bytes, into
// zigzag (64 bytes), and the bitmap of the non-zero ones: a coefficient
// saturated to a byte is 0 exactly when it is 0. The mask goes through bytes:
// the bits of a mask of 16-bit lanes would be gathered with PEXT, which is
// slow on some processors.
HWY_INLINE uint64_t ZigzagBytes(const int16_t* coefficients, int8_t* zigzag) {
#if HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_AVX3
  // The coefficients packed to bytes in place: each 128-bit half takes a row
  // from the first register then a row from the second, which gives the
  // groups kZigzagShuffles expects.
  const __m256i zero = _mm256_setzero_si256();
  __m256i v[4];
  for (int i = 0; i < 4; ++i)
    v[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(coefficients + 16 * i));
  const __m256i rows0213 = _mm256_packs_epi16(v[0], v[1]);
  const __m256i rows4657 = _mm256_packs_epi16(v[2], v[3]);
  const __m256i groups[4] = {
      _mm256_permute4x64_epi64(rows0213, 0x44), _mm256_permute4x64_epi64(rows0213, 0xEE),
      _mm256_permute4x64_epi64(rows4657, 0x44), _mm256_permute4x64_epi64(rows4657, 0xEE)};
  uint64_t zeroBits = 0;
  for (int j = 0; j < 2; ++j) {
    __m256i bytes = zero;
    for (int s = 0; s < 4; ++s) {
      const __m256i index = _mm256_load_si256(reinterpret_cast<const __m256i*>(kZigzagShuffles.index[j][s]));
      bytes = _mm256_or_si256(bytes, _mm256_shuffle_epi8(groups[s], index));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(zigzag + 32 * j), bytes);
    zeroBits |=
        static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, zero))))
        << (32 * j);
  }
  return ~zeroBits;
#else
  const hn::Full128<int16_t> d16;
  const hn::Full128<int8_t> d8;
  const hn::Full128<uint8_t> du8;
  const hn::Rebind<int8_t, decltype(d16)> dRow;
  // Group g holds rows 2g and 2g + 1.
  hn::Vec<decltype(d8)> groups[4];
  for (int g = 0; g < 4; ++g) {
    const auto first = hn::DemoteTo(dRow, hn::LoadU(d16, coefficients + 16 * g));
    const auto second = hn::DemoteTo(dRow, hn::LoadU(d16, coefficients + 16 * g + 8));
    groups[g] = hn::Combine(d8, second, first);
  }
  alignas(8) uint8_t zeroBytes[8];
  for (int c = 0; c < 4; ++c) {
    auto bytes = hn::Zero(d8);
    for (int g = 0; g < 4; ++g) {
      bytes = hn::Or(bytes, hn::TableLookupBytesOr0(
                                groups[g], hn::BitCast(d8, hn::Load(du8, kZigzagShuffles128.index[c][g]))));
    }
    hn::StoreU(bytes, d8, zigzag + 16 * c);
    hn::StoreMaskBits(d8, hn::Eq(bytes, hn::Zero(d8)), zeroBytes + 2 * c);
  }
  uint64_t zeroBits;
  std::memcpy(&zeroBits, zeroBytes, 8);
  return ~zeroBits;
#endif
}

template <bool kLzcnt>
int EncodeBlock(const int16_t* coefficients, uint8_t* buffer, int capacity, int* position, int16_t* lastDc,
                const HuffmanCoderTable* dc, const HuffmanCoderTable* ac, HuffmanCoderState* state) {
  if (*position < 0 || capacity - *position < kMaxCodedBlockBytes || !fast::CodesEobAndSmallDc(dc, ac)) {
    return scalar::EncodeBlock(coefficients, buffer, capacity, position, lastDc, dc, ac, state);
  }
  fast::WordWriter writer(buffer + *position, *state);
  alignas(32) int8_t zigzag[64];
  const uint64_t nonZero = ZigzagBytes(coefficients, zigzag);
  int bad = 0;
  fast::PutBlock<kLzcnt>(writer, coefficients, zigzag, nonZero, lastDc, dc, ac, &bad);
  *position = static_cast<int>(writer.Finish(state) - buffer);
  if (bad) state->badSymbol = 1;
  return 0;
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

template <bool kLzcnt>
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
      fast::PutBlock<kLzcnt>(writer, blocks + 64 * (coded + i), bitmaps.zigzag[i], bitmaps.nonZero[i], lastDc,
                             dc, ac, &bad);
      writer.WritePendingBytes();
    }
    coded += i;
    if (i < found) break;
  }
  *position = static_cast<int>(writer.Finish(state) - buffer);
  if (bad) state->badSymbol = 1;
  return coded;
}

template <bool kLzcnt>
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
      fast::PutBlock<kLzcnt>(writer, blocks + 64 * (coded + i), bitmaps.zigzag[i], bitmaps.nonZero[i],
                             block.lastDc, block.dc, block.ac, &bad);
      writer.WritePendingBytes();
    }
    coded += i;
    if (i < found) break;
  }
  *position = static_cast<int>(writer.Finish(state) - buffer);
  if (bad) state->badSymbol = 1;
  return coded;
}

template <bool kLzcnt>
const KernelSet* TargetKernelSetWith() {
  static const KernelSet kSet = {
      hwy::TargetName(HWY_TARGET),
      RgbToYCbCr,
      PlanarToYCbCr,
      DownsampleH2V2,
      ForwardDctQuant,
      ForwardDctQuantPairs,
      EncodeBlock<kLzcnt>,
      EncodeBlocks<kLzcnt>,
      EncodeMcuBlocks<kLzcnt>,
      scalar::FlushBits,
  };
  return &kSet;
}

// The 256-bit targets count leading zeros with LZCNT where the processor has
// it (every one with AVX2 in practice); it is checked all the same, since on
// a processor without it the instruction would run as BSR.
const KernelSet* TargetKernelSet() {
#if HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_AVX3
  if (HasLzcnt()) return TargetKernelSetWith<true>();
#endif
  return TargetKernelSetWith<false>();
}

#else

const KernelSet* TargetKernelSet() { return &ScalarKernels(); }

#endif

// NOLINTNEXTLINE(google-readability-namespace-comments)
}  // namespace HWY_NAMESPACE
}  // namespace jpegk
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace jpegk {

HWY_EXPORT(TargetKernelSet);

const KernelSet& BestVectorKernels() { return *HWY_DYNAMIC_DISPATCH(TargetKernelSet)(); }

std::vector<const KernelSet*> CompiledVectorKernels() {
  const int64_t supported = hwy::SupportedTargets();
  std::vector<const KernelSet*> sets;
#if HWY_TARGETS & HWY_AVX3
  if (supported & HWY_AVX3) sets.push_back(N_AVX3::TargetKernelSet());
#endif
#if HWY_TARGETS & HWY_AVX2
  if (supported & HWY_AVX2) sets.push_back(N_AVX2::TargetKernelSet());
#endif
#if HWY_TARGETS & HWY_SSE4
  if (supported & HWY_SSE4) sets.push_back(N_SSE4::TargetKernelSet());
#endif
#if HWY_TARGETS & HWY_EMU128
  if (supported & HWY_EMU128) sets.push_back(N_EMU128::TargetKernelSet());
#endif
  return sets;
}

}  // namespace jpegk
#endif
