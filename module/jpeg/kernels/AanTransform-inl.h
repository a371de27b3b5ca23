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

// The arithmetic of the transform, for plain floats and for vectors (whose
// operators SVE's sizeless types lack).
inline float AanAdd(float a, float b) { return a + b; }
inline float AanSub(float a, float b) { return a - b; }
inline float AanMul(float a, float b) { return a * b; }
template <class V>
HWY_INLINE V AanAdd(V a, V b) {
  return hwy::HWY_NAMESPACE::Add(a, b);
}
template <class V>
HWY_INLINE V AanSub(V a, V b) {
  return hwy::HWY_NAMESPACE::Sub(a, b);
}
template <class V>
HWY_INLINE V AanMul(V a, V b) {
  return hwy::HWY_NAMESPACE::Mul(a, b);
}

// The transform of in(0..7) into out(0..7, value). The sums and differences
// before the first multiplication are formed in the inputs' type; when the
// inputs are integers (bytes in 16- or 32-bit lanes, exact), convert(x) is
// the float of sum x, or that times a power of two, which then scales every
// output alike and exactly; otherwise it is x itself. With kShifted the
// inputs are taken as 128 lower, which only moves out(0), by 8 · 128.
// k(c) is the transform's constant c in the outputs' type. Values pass as
// separate arguments, never in structs or arrays, as SVE needs.
template <bool kShifted, class In, class Convert, class Constant, class Out>
HWY_INLINE void ForwardAan8(In in, Convert convert, Constant k, Out out) {
  const auto s0 = in(0), s1 = in(1), s2 = in(2), s3 = in(3), s4 = in(4), s5 = in(5), s6 = in(6), s7 = in(7);
  const auto tmp0 = AanAdd(s0, s7);
  const auto tmp7 = AanSub(s0, s7);
  const auto tmp1 = AanAdd(s1, s6);
  const auto tmp6 = AanSub(s1, s6);
  const auto tmp2 = AanAdd(s2, s5);
  const auto tmp5 = AanSub(s2, s5);
  const auto tmp3 = AanAdd(s3, s4);
  const auto tmp4 = AanSub(s3, s4);

  const auto even10 = AanAdd(tmp0, tmp3);
  const auto even13 = AanSub(tmp0, tmp3);
  const auto even11 = AanAdd(tmp1, tmp2);
  const auto even12 = AanSub(tmp1, tmp2);
  const auto odd10 = AanAdd(tmp4, tmp5);
  const auto odd11 = AanAdd(tmp5, tmp6);
  const auto odd12 = AanAdd(tmp6, tmp7);

  auto out0 = AanAdd(even10, even11);
  if constexpr (kShifted) {
    namespace hn = hwy::HWY_NAMESPACE;
    out0 = hn::Sub(out0, hn::Set(hn::DFromV<decltype(out0)>(), 8 * 128));
  }
  out(0, convert(out0));
  out(4, convert(AanSub(even10, even11)));
  const auto even13f = convert(even13);
  const auto z1 = AanMul(convert(AanAdd(even12, even13)), k(kAan0707));
  out(2, AanAdd(even13f, z1));
  out(6, AanSub(even13f, z1));

  const auto z5 = AanMul(convert(AanSub(odd10, odd12)), k(kAan0382));
  const auto z2 = AanAdd(AanMul(convert(odd10), k(kAan0541)), z5);
  const auto z4 = AanAdd(AanMul(convert(odd12), k(kAan1306)), z5);
  const auto z3 = AanMul(convert(odd11), k(kAan0707));
  const auto tmp7f = convert(tmp7);
  const auto z11 = AanAdd(tmp7f, z3);
  const auto z13 = AanSub(tmp7f, z3);
  out(5, AanAdd(z13, z2));
  out(3, AanSub(z13, z2));
  out(1, AanAdd(z11, z4));
  out(7, AanSub(z11, z4));
}

// The transform of v[0..7] in place (plain floats, or vectors the compiler
// holds in registers).
template <class V, class Constant>
HWY_INLINE void ForwardAan8(V* v, Constant k) {
  ForwardAan8<false>([v](int i) { return v[i]; }, [](V x) { return x; }, k, [v](int i, V x) { v[i] = x; });
}

// NOLINTNEXTLINE(google-readability-namespace-comments)
}  // namespace HWY_NAMESPACE
}  // namespace jpegk
HWY_AFTER_NAMESPACE();

#endif
