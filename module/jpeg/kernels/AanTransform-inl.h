// The eight-point forward DCT of Arai, Agui and Nakajima, written once for
// plain floats and for vectors of floats, so that the scalar reference and
// every vector target perform the same additions and multiplications in the
// same order and round alike (the kernel files are compiled without FMA
// contraction). Included once per Highway target, hence the toggle guard.

#if defined(JPEGK_AAN_TRANSFORM_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef JPEGK_AAN_TRANSFORM_INL_H_
#undef JPEGK_AAN_TRANSFORM_INL_H_
#else
#define JPEGK_AAN_TRANSFORM_INL_H_
#endif

#include <hwy/highway.h>

#include "jpeg/kernels/AanTransform.h"

HWY_BEFORE_NAMESPACE();
namespace jpegk {
namespace HWY_NAMESPACE {

template <class V>
struct AanConstants {
  V c0707;  // cos(π/4)
  V c0382;  // cos(3π/8)
  V c0541;  // cos(π/8) − cos(3π/8)
  V c1306;  // cos(π/8) + cos(3π/8)
};

// The sums and differences of v[0..7] that the transform takes into its
// first multiplications and its outputs, each named after what it becomes.
template <class V>
struct AanSums {
  V out0, out4, even13, z1, z5, z2, z4, z3, tmp7;
};

template <class V>
inline AanSums<V> AanSumsOf(const V* v) {
  const V tmp0 = v[0] + v[7];
  const V tmp7 = v[0] - v[7];
  const V tmp1 = v[1] + v[6];
  const V tmp6 = v[1] - v[6];
  const V tmp2 = v[2] + v[5];
  const V tmp5 = v[2] - v[5];
  const V tmp3 = v[3] + v[4];
  const V tmp4 = v[3] - v[4];

  const V even10 = tmp0 + tmp3;
  const V even13 = tmp0 - tmp3;
  const V even11 = tmp1 + tmp2;
  const V even12 = tmp1 - tmp2;
  const V odd10 = tmp4 + tmp5;
  const V odd11 = tmp5 + tmp6;
  const V odd12 = tmp6 + tmp7;
  return {even10 + even11, even10 - even11, even13, even12 + even13, odd10 - odd12, odd10,
          odd12,           odd11,           tmp7};
}

// The same sums of samples 128 lower than the integers s[0..7]. Every one
// is an exact integer, so they are formed in integer lanes (16-bit lanes
// hold them) and converted to float only where a multiplication or an
// output takes them. The level shift only moves out0, by 8 · 128.
template <class VI>
inline AanSums<VI> ShiftedAanSums(const VI* s) {
  namespace hn = hwy::HWY_NAMESPACE;
  AanSums<VI> sums = AanSumsOf(s);
  sums.out0 = sums.out0 - hn::Set(hn::DFromV<VI>(), 8 * 128);
  return sums;
}

// The float operations of the transform that follow its sums, into v[0..7];
// convert(x) is the float of sum x (x itself for float sums), or that times
// a power of two, which then scales every output alike and exactly.
template <class V, class VI, class Convert>
inline void ForwardAan8FromSums(const AanSums<VI>& sums, Convert convert, V* v, const AanConstants<V>& k) {
  v[0] = convert(sums.out0);
  v[4] = convert(sums.out4);
  const V even13 = convert(sums.even13);
  const V z1 = convert(sums.z1) * k.c0707;
  v[2] = even13 + z1;
  v[6] = even13 - z1;

  const V z5 = convert(sums.z5) * k.c0382;
  const V z2 = convert(sums.z2) * k.c0541 + z5;
  const V z4 = convert(sums.z4) * k.c1306 + z5;
  const V z3 = convert(sums.z3) * k.c0707;
  const V tmp7 = convert(sums.tmp7);
  const V z11 = tmp7 + z3;
  const V z13 = tmp7 - z3;
  v[5] = z13 + z2;
  v[3] = z13 - z2;
  v[1] = z11 + z4;
  v[7] = z11 - z4;
}

// Transforms v[0..7] in place.
template <class V>
inline void ForwardAan8(V* v, const AanConstants<V>& k) {
  ForwardAan8FromSums(
      AanSumsOf(v), [](V x) { return x; }, v, k);
}

// ForwardAan8 of samples 128 lower than the integers s[0..7] (bytes, in
// integer lanes), into v[0..7]: the float operations that remain after the
// integer sums are those of ForwardAan8 on the same values, and the outputs
// are its outputs bit for bit.
template <class DF, class VI>
inline void ForwardAan8Shifted(DF df, const VI* s, hwy::HWY_NAMESPACE::Vec<DF>* v,
                               const AanConstants<hwy::HWY_NAMESPACE::Vec<DF>>& k) {
  ForwardAan8FromSums(
      ShiftedAanSums(s), [df](VI x) { return hwy::HWY_NAMESPACE::ConvertTo(df, x); }, v, k);
}

// NOLINTNEXTLINE(google-readability-namespace-comments)
}  // namespace HWY_NAMESPACE
}  // namespace jpegk
HWY_AFTER_NAMESPACE();

#endif
