/*
 * Takes samples one at a time and adds them to whatever the moments already hold, resetting
 * nothing, so the vector kernels can hand over the pixels left after their last full vector.
 */
#include "minihost/statistics/SampleMoments.h"

#include <algorithm>

namespace minihost {

namespace {

void Count(uint8_t sample, SampleMoments& moments) {
  moments.sum += sample;
  moments.squares += static_cast<uint64_t>(sample) * sample;
  moments.minimum = std::min(moments.minimum, sample);
  moments.maximum = std::max(moments.maximum, sample);
}

void AddPixels(const uint8_t* pixels, int components, size_t count, SampleMoments* bands) {
  for (size_t i = 0; i < count; ++i) {
    for (int c = 0; c < components; ++c) Count(pixels[i * static_cast<size_t>(components) + c], bands[c]);
  }
  // Count leaves the number of samples alone: here every pixel counts, so one addition per band is
  // enough, while AddMasked has to raise it per kept sample.
  for (int c = 0; c < components; ++c) bands[c].count += count;
}

void AddMasked(const uint8_t* samples, const uint8_t* mask, size_t count, SampleMoments& moments) {
  for (size_t i = 0; i < count; ++i) {
    if (mask[i] == 0) continue;
    Count(samples[i], moments);
    ++moments.count;
  }
}

}  // namespace

void SampleMoments::Merge(const SampleMoments& other) {
  // With a count of 0 the other extremes mean nothing and must not reach this minimum and maximum.
  if (other.count == 0) return;
  count += other.count;
  sum += other.sum;
  squares += other.squares;
  minimum = std::min(minimum, other.minimum);
  maximum = std::max(maximum, other.maximum);
}

const MomentKernels& ScalarMomentKernels() {
  static const MomentKernels kScalar = {"scalar", AddPixels, AddMasked};
  return kScalar;
}

}  // namespace minihost
