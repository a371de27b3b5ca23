/*
 * Reduces samples to count, extremes, mean and population standard deviation in two ways.
 * ByteStatistics gathers integer moments through the kernels and divides only in Summarise, so
 * bands counted in parts can be merged. RunningStatistics takes doubles and updates its mean with
 * each one.
 */
#include "minihost/statistics/BandStatistics.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace minihost {

namespace {

const MomentKernels& Kernels() {
  static const MomentKernels& kernels = BestMomentKernels();
  return kernels;
}

}  // namespace

void ByteStatistics::Add(const uint8_t* samples, size_t count) {
  Kernels().addPixels(samples, 1, count, &moments_);
}

void ByteStatistics::AddMasked(const uint8_t* samples, const uint8_t* mask, size_t count) {
  Kernels().addMasked(samples, mask, count, moments_);
}

void ByteStatistics::AddPixels(const uint8_t* pixels, int components, size_t count, ByteStatistics* bands) {
  // Gathered apart and then merged, so that bands keep what earlier calls counted.
  SampleMoments moments[4];
  Kernels().addPixels(pixels, components, count, moments);
  for (int c = 0; c < components; ++c) bands[c].moments_.Merge(moments[c]);
}

BandSummary ByteStatistics::Summarise() const {
  BandSummary summary;
  summary.count = moments_.count;
  if (summary.count == 0) return summary;
  summary.minimum = moments_.minimum;
  summary.maximum = moments_.maximum;
  // The sums are exact integers (below 2^64 up to 2^48 samples), which long
  // double holds exactly; only sum * mean and the divisions round, at 64 bits.
  const long double count = static_cast<long double>(moments_.count);
  const long double sum = static_cast<long double>(moments_.sum);
  const long double mean = sum / count;
  // Squares minus sum times mean: samples 1 and 3 give 10 - 4 * 2 = 2, and so a deviation of
  // sqrt(2 / 2) = 1.
  const long double deviations = static_cast<long double>(moments_.squares) - sum * mean;
  summary.mean = static_cast<double>(mean);
  // Rounding may leave a tiny negative value for a nearly constant band, of which sqrt would give
  // NaN.
  summary.stdDev = deviations > 0 ? static_cast<double>(std::sqrt(deviations / count)) : 0.0;
  return summary;
}

void RunningStatistics::Add(double value) {
  if (count_ == 0) {
    minimum_ = maximum_ = value;
  } else {
    minimum_ = std::min(minimum_, value);
    maximum_ = std::max(maximum_, value);
  }
  ++count_;
  const long double delta = value - mean_;
  mean_ += delta / static_cast<long double>(count_);
  // Multiplies the distances from the old and the new mean: after 1, adding 3 gives 2 * (3 - 2) =
  // 2.
  squares_ += delta * (value - mean_);
}

BandSummary RunningStatistics::Summarise() const {
  BandSummary summary;
  summary.count = count_;
  if (count_ == 0) return summary;
  summary.minimum = minimum_;
  summary.maximum = maximum_;
  summary.mean = static_cast<double>(mean_);
  summary.stdDev = static_cast<double>(std::sqrt(squares_ / static_cast<long double>(count_)));
  return summary;
}

}  // namespace minihost
