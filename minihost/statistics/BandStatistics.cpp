#include "minihost/statistics/BandStatistics.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace minihost {

namespace {

// Samples added between folds: no 32-bit counter can overflow.
constexpr uint64_t kFoldAfter = uint64_t{1} << 31;
constexpr size_t kRun = size_t{1} << 30;

}  // namespace

ByteHistogram::ByteHistogram() { std::fill(&ways_[0][0], &ways_[0][0] + kWays * 257, 0u); }

void ByteHistogram::Fold() {
  for (int value = 0; value < 256; ++value) {
    for (int way = 0; way < kWays; ++way) totals_[value] += ways_[way][value];
  }
  std::fill(&ways_[0][0], &ways_[0][0] + kWays * 257, 0u);
  sinceFold_ = 0;
}

void ByteHistogram::Reserve(size_t count) {
  if (sinceFold_ + count > kFoldAfter) Fold();
  sinceFold_ += count;
}

void ByteHistogram::Add(const uint8_t* samples, size_t count) {
  while (count > 0) {
    const size_t run = std::min(count, kRun);
    Reserve(run);
    size_t i = 0;
    for (; i + kWays <= run; i += kWays) {
      ++ways_[0][samples[i]];
      ++ways_[1][samples[i + 1]];
      ++ways_[2][samples[i + 2]];
      ++ways_[3][samples[i + 3]];
    }
    for (; i < run; ++i) ++ways_[0][samples[i]];
    samples += run;
    count -= run;
  }
}

void ByteHistogram::AddMasked(const uint8_t* samples, const uint8_t* mask, size_t count) {
  while (count > 0) {
    const size_t run = std::min(count, kRun);
    Reserve(run);
    size_t i = 0;
    for (; i + kWays <= run; i += kWays) {
      for (int way = 0; way < kWays; ++way) ++ways_[way][mask[i + way] != 0 ? samples[i + way] : 256u];
    }
    for (; i < run; ++i) ++ways_[0][mask[i] != 0 ? samples[i] : 256u];
    samples += run;
    mask += run;
    count -= run;
  }
}

template <int kComponents>
void ByteHistogram::AddPixelsOf(const uint8_t* pixels, size_t count, ByteHistogram* bands) {
  while (count > 0) {
    const size_t run = std::min(count, kRun);
    for (int c = 0; c < kComponents; ++c) bands[c].Reserve(run);
    size_t i = 0;
    // Two pixels at a time into alternate sub-histograms of each band. The
    // samples are loaded first: a counter store could otherwise alias them.
    for (; i + 2 <= run; i += 2) {
      uint8_t first[kComponents], second[kComponents];
      std::memcpy(first, pixels + i * kComponents, kComponents);
      std::memcpy(second, pixels + (i + 1) * kComponents, kComponents);
      for (int c = 0; c < kComponents; ++c) {
        ++bands[c].ways_[0][first[c]];
        ++bands[c].ways_[1][second[c]];
      }
    }
    for (; i < run; ++i) {
      for (int c = 0; c < kComponents; ++c) ++bands[c].ways_[2][pixels[i * kComponents + c]];
    }
    pixels += run * kComponents;
    count -= run;
  }
}

void ByteHistogram::AddPixels(const uint8_t* pixels, int components, size_t count, ByteHistogram* bands) {
  switch (components) {
    case 1:
      bands[0].Add(pixels, count);
      break;
    case 2:
      AddPixelsOf<2>(pixels, count, bands);
      break;
    case 3:
      AddPixelsOf<3>(pixels, count, bands);
      break;
    default:
      AddPixelsOf<4>(pixels, count, bands);
      break;
  }
}

std::array<uint64_t, 256> ByteHistogram::Counts() const {
  std::array<uint64_t, 256> counts = totals_;
  for (int value = 0; value < 256; ++value) {
    for (int way = 0; way < kWays; ++way) counts[static_cast<size_t>(value)] += ways_[way][value];
  }
  return counts;
}

void ByteHistogram::Merge(const ByteHistogram& other) {
  const std::array<uint64_t, 256> counts = other.Counts();
  for (size_t value = 0; value < 256; ++value) totals_[value] += counts[value];
}

BandSummary ByteHistogram::Summarise() const {
  BandSummary summary;
  // The sum of 8-bit samples fits 64 bits up to 2^56 samples.
  const std::array<uint64_t, 256> counts = Counts();
  uint64_t sum = 0;
  int minimum = -1, maximum = -1;
  for (int value = 0; value < 256; ++value) {
    const uint64_t n = counts[value];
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
    const long double delta = value - mean;
    squares += static_cast<long double>(counts[value]) * delta * delta;
  }
  summary.mean = static_cast<double>(mean);
  summary.stdDev = static_cast<double>(std::sqrt(squares / count));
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
