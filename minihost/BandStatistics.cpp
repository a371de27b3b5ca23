/*
 * Derives count, minimum, maximum, mean and population standard deviation either from 256 byte
 * counts or from a running update over doubles. Byte samples are counted in bounded runs into
 * 32-bit tables, which are folded into the 64-bit totals after each run. Adding and merging can
 * therefore be mixed in any order before Summarise. Summarise changes no state and returns a
 * zeroed summary when nothing was counted.
 */
#include "minihost/BandStatistics.h"

#include <algorithm>
#include <cmath>

namespace minihost {

namespace {

// Samples counted into 32-bit sub-histograms before they are folded into the
// 64-bit totals: no sub-histogram can overflow within one run.
constexpr size_t kRun = size_t{1} << 30;
constexpr int kWays = 4;

struct SubHistograms {
  uint32_t ways[kWays][257];  // bin 256 takes the masked samples

  SubHistograms() { std::fill(&ways[0][0], &ways[0][0] + kWays * 257, 0u); }

  // Stops before bin 256, which is how masked samples drop out of the totals.
  void FoldInto(std::array<uint64_t, 256>& counts) const {
    for (int value = 0; value < 256; ++value) {
      uint64_t total = 0;
      for (int way = 0; way < kWays; ++way) total += ways[way][value];
      counts[value] += total;
    }
  }
};

}  // namespace

void ByteHistogram::Add(const uint8_t* samples, size_t count) { AddInterleaved(samples, 1, count); }

void ByteHistogram::AddInterleaved(const uint8_t* samples, size_t stride, size_t pixels) {
  while (pixels > 0) {
    const size_t run = std::min(pixels, kRun);
    SubHistograms sub;
    size_t i = 0;
    // A run of 10 samples takes two rounds here, at i = 0 and 4, and the tail loop puts samples 8
    // and 9 into way 0.
    for (; i + kWays <= run; i += kWays) {
      const uint8_t* p = samples + i * stride;
      ++sub.ways[0][p[0]];
      ++sub.ways[1][p[stride]];
      ++sub.ways[2][p[2 * stride]];
      ++sub.ways[3][p[3 * stride]];
    }
    for (; i < run; ++i) ++sub.ways[0][samples[i * stride]];
    sub.FoldInto(counts_);
    samples += run * stride;
    pixels -= run;
  }
}

void ByteHistogram::AddMasked(const uint8_t* samples, const uint8_t* mask, size_t count) {
  while (count > 0) {
    const size_t run = std::min(count, kRun);
    SubHistograms sub;
    size_t i = 0;
    for (; i + kWays <= run; i += kWays) {
      for (int way = 0; way < kWays; ++way) {
        // Choosing a bin instead of skipping the sample gives one increment per sample without a
        // branch around it. Any mask value other than 255, even 254, counts as masked.
        const unsigned bin = mask[i + way] == 255 ? samples[i + way] : 256u;
        ++sub.ways[way][bin];
      }
    }
    for (; i < run; ++i) ++sub.ways[0][mask[i] == 255 ? samples[i] : 256u];
    sub.FoldInto(counts_);
    samples += run;
    mask += run;
    count -= run;
  }
}

void ByteHistogram::Merge(const ByteHistogram& other) {
  for (int value = 0; value < 256; ++value) counts_[value] += other.counts_[value];
}

BandSummary ByteHistogram::Summarise() const {
  BandSummary summary;
  // The sum of 8-bit samples fits 64 bits up to 2^56 samples.
  uint64_t sum = 0;
  // -1 means no value has been seen yet. Bins are visited in ascending order, so the first
  // occupied one is the minimum and the last the maximum.
  int minimum = -1, maximum = -1;
  for (int value = 0; value < 256; ++value) {
    const uint64_t n = counts_[value];
    if (n == 0) continue;
    if (minimum < 0) minimum = value;
    maximum = value;
    summary.count += n;
    sum += n * static_cast<uint64_t>(value);
  }
  if (summary.count == 0) return summary;
  summary.minimum = minimum;
  summary.maximum = maximum;
  const long double count = static_cast<long double>(summary.count);
  const long double mean = static_cast<long double>(sum) / count;
  // One term per value that occurs, so the work does not grow with the image.
  long double squares = 0;
  for (int value = minimum; value <= maximum; ++value) {
    // For samples 1, 1, 4 the mean is 2 and squares becomes 2*1 + 1*4 = 6, so the deviation is
    // sqrt(6/3), about 1.41.
    const long double delta = value - mean;
    squares += static_cast<long double>(counts_[value]) * delta * delta;
  }
  summary.mean = static_cast<double>(mean);
  summary.stdDev = static_cast<double>(std::sqrt(squares / count));
  return summary;
}

void RunningStatistics::Add(double value) {
  // The first sample seeds both extremes; otherwise the initial 0 would remain the minimum of
  // purely positive data.
  if (count_ == 0) {
    minimum_ = maximum_ = value;
  } else {
    minimum_ = std::min(minimum_, value);
    maximum_ = std::max(maximum_, value);
  }
  ++count_;
  // delta must be taken before mean_ moves, while the last factor uses the new mean. Adding 2 and
  // then 4 gives delta 2, mean 3 and squares 2*1 = 2, a deviation of 1.
  const long double delta = value - mean_;
  mean_ += delta / static_cast<long double>(count_);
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
