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

// The histogram of an 8-bit band. Counting runs over several 32-bit
// sub-histograms, so that runs of equal samples do not serialise on one
// counter, folded into 64-bit totals before any can overflow; the summary
// works over the 256 counts, never over the samples.
class ByteHistogram {
 public:
  ByteHistogram();

  // Every sample valid.
  void Add(const uint8_t* samples, size_t count);
  // Samples whose mask byte is not 0: GDAL counts a pixel of any opacity.
  void AddMasked(const uint8_t* samples, const uint8_t* mask, size_t count);
  // Pixels of components interleaved samples (1 to 4), component c into bands[c].
  static void AddPixels(const uint8_t* pixels, int components, size_t count, ByteHistogram* bands);
  // Adds the samples other counted.
  void Merge(const ByteHistogram& other);

  BandSummary Summarise() const;

 private:
  static constexpr int kWays = 4;
  // Makes room for count more samples in the sub-histograms.
  void Reserve(size_t count);
  void Fold();
  // The count of each value: the totals and the sub-histograms together.
  std::array<uint64_t, 256> Counts() const;
  template <int kComponents>
  static void AddPixelsOf(const uint8_t* pixels, size_t count, ByteHistogram* bands);

  std::array<uint64_t, 256> totals_{};
  uint32_t ways_[kWays][257];  // bin 256 takes the masked samples
  uint64_t sinceFold_ = 0;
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
