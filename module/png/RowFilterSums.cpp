// The five filter costs of a row in one pass, in 16-bit lanes, compiled once
// per SIMD target by Highway's foreach_target; the bytes that do not fill a
// vector go to the scalar reference.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "png/RowFilterSums.cpp"
#include "png/RowFilterSums.h"

#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace UIC {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// A lane gains at most 128 per vector; 255 vectors keep it below 2^15.
constexpr size_t kVectorsPerFlush = 255;

template <class D, class V>
void FlushLanes(D d, V& accumulator, uint64_t& total) {
  int16_t lanes[HWY_MAX_BYTES / sizeof(int16_t)];
  hn::StoreU(accumulator, d, lanes);
  for (size_t i = 0; i < hn::Lanes(d); ++i) total += static_cast<uint64_t>(lanes[i]);
  accumulator = hn::Zero(d);
}

void SumRowFiltersVector(const uint8_t* row, const uint8_t* previous, size_t rowBytes, size_t bpp,
                         RowFilterSums* result) {
  const hn::ScalableTag<int16_t> d;
  const hn::Rebind<uint8_t, decltype(d)> bytes;
  const size_t lanes = hn::Lanes(d);
  RowFilterSums sums = {};
  const size_t head = bpp < rowBytes ? bpp : rowBytes;
  AddScalarRowFilterSums(row, previous, 0, head, bpp, sums);

  const auto lowByte = hn::Set(d, 0xFF);
  const auto wrap = hn::Set(d, 256);
  // |filtered byte as signed|: the low byte of the difference folded at 128.
  const auto magnitude = [&](decltype(hn::Zero(d)) difference) {
    const auto v = hn::And(difference, lowByte);
    return hn::Min(v, hn::Sub(wrap, v));
  };

  auto none = hn::Zero(d), sub = hn::Zero(d), up = hn::Zero(d), avg = hn::Zero(d), paeth = hn::Zero(d);
  size_t i = head;
  size_t vectors = 0;
  for (; i + lanes <= rowBytes; i += lanes) {
    const auto x = hn::PromoteTo(d, hn::LoadU(bytes, row + i));
    const auto a = hn::PromoteTo(d, hn::LoadU(bytes, row + i - bpp));
    const auto b = hn::PromoteTo(d, hn::LoadU(bytes, previous + i));
    const auto c = hn::PromoteTo(d, hn::LoadU(bytes, previous + i - bpp));
    none = hn::Add(none, magnitude(x));
    sub = hn::Add(sub, magnitude(hn::Sub(x, a)));
    up = hn::Add(up, magnitude(hn::Sub(x, b)));
    avg = hn::Add(avg, magnitude(hn::Sub(x, hn::ShiftRight<1>(hn::Add(a, b)))));
    const auto pa = hn::Abs(hn::Sub(b, c));
    const auto pb = hn::Abs(hn::Sub(a, c));
    const auto pc = hn::Abs(hn::Sub(hn::Add(a, b), hn::Add(c, c)));
    // a when pa is smallest (ties to a), else b when pb <= pc, else c.
    const auto notA = hn::Or(hn::Gt(pa, pb), hn::Gt(pa, pc));
    const auto predictor = hn::IfThenElse(notA, hn::IfThenElse(hn::Gt(pb, pc), c, b), a);
    paeth = hn::Add(paeth, magnitude(hn::Sub(x, predictor)));
    if (++vectors == kVectorsPerFlush) {
      FlushLanes(d, none, sums.cost[0]);
      FlushLanes(d, sub, sums.cost[1]);
      FlushLanes(d, up, sums.cost[2]);
      FlushLanes(d, avg, sums.cost[3]);
      FlushLanes(d, paeth, sums.cost[4]);
      vectors = 0;
    }
  }
  FlushLanes(d, none, sums.cost[0]);
  FlushLanes(d, sub, sums.cost[1]);
  FlushLanes(d, up, sums.cost[2]);
  FlushLanes(d, avg, sums.cost[3]);
  FlushLanes(d, paeth, sums.cost[4]);
  AddScalarRowFilterSums(row, previous, i, rowBytes, bpp, sums);
  *result = sums;
}

}  // namespace HWY_NAMESPACE
}  // namespace UIC
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace UIC {

HWY_EXPORT(SumRowFiltersVector);

RowFilterSums SumRowFilters(const uint8_t* row, const uint8_t* previous, size_t rowBytes, size_t bpp) {
  RowFilterSums sums;
  HWY_DYNAMIC_DISPATCH(SumRowFiltersVector)(row, previous, rowBytes, bpp, &sums);
  return sums;
}

}  // namespace UIC
#endif
