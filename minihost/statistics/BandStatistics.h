#pragma once
// Exact statistics of a band as GDAL stores them (STATISTICS_*): minimum,
// maximum, mean, population standard deviation and the share of valid pixels.

#include <array>
#include <cstddef>
#include <cstdint>

#include "minihost/statistics/SampleMoments.h"

namespace minihost {

struct BandSummary {
  uint64_t count = 0;  // valid samples
  double minimum = 0, maximum = 0, mean = 0, stdDev = 0;
};

// The statistics of an 8-bit band, from the exact moments of its valid
// samples (SampleMoments); the summary divides once, at the end.
class ByteStatistics {
 public:
  // Every sample valid.
  void Add(const uint8_t* samples, size_t count);
  // Samples whose mask byte is not 0: GDAL counts a pixel of any opacity.
  void AddMasked(const uint8_t* samples, const uint8_t* mask, size_t count);
  // Pixels of components interleaved samples (1 to 4), component c into bands[c].
  static void AddPixels(const uint8_t* pixels, int components, size_t count, ByteStatistics* bands);
  // Adds the samples other counted.
  void Merge(const ByteStatistics& other) { moments_.Merge(other.moments_); }

  BandSummary Summarise() const;

 private:
  SampleMoments moments_;
};

// Running statistics of samples of any type (Welford's update).
class RunningStatistics {
 public:
  void Add(double value);
  BandSummary Summarise() const;

 private:
  uint64_t count_ = 0;
  double minimum_ = 0, maximum_ = 0;
  long double mean_ = 0, squares_ = 0;
};

}  // namespace minihost
