#pragma once
// Exact statistics of a band as GDAL stores them (STATISTICS_*): minimum,
// maximum, mean, population standard deviation and the share of valid pixels.

#include <array>
#include <cstddef>
#include <cstdint>

namespace minihost {

struct BandSummary {
  uint64_t count = 0;  // valid samples
  double minimum = 0, maximum = 0, mean = 0, stdDev = 0;
};

// The histogram of an 8-bit band. Counting runs over several sub-histograms so
// that runs of equal samples do not serialise on one counter; the summary
// works over the 256 counts, never over the samples.
class ByteHistogram {
 public:
  // Every sample valid.
  void Add(const uint8_t* samples, size_t count);
  // Samples whose mask byte is 255.
  void AddMasked(const uint8_t* samples, const uint8_t* mask, size_t count);
  // Every stride-th sample from samples[0] (one band of interleaved pixels).
  void AddInterleaved(const uint8_t* samples, size_t stride, size_t pixels);
  void Merge(const ByteHistogram& other);

  BandSummary Summarise() const;

 private:
  std::array<uint64_t, 256> counts_{};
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
