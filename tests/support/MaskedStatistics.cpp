/*
 * Computes count, extremes, mean, deviation and valid share of the samples that a parallel mask,
 * at least as long, lets through.
 */
#include "tests/support/MaskedStatistics.h"

#include <algorithm>
#include <cmath>

namespace testsupport {

PlainStatistics OverMask(const std::vector<uint8_t>& samples, const std::vector<uint8_t>& mask) {
  PlainStatistics s;
  double sum = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    if (mask[i] == 0) continue;
    ++s.count;
    sum += samples[i];
    s.minimum = std::min<double>(s.minimum, samples[i]);
    s.maximum = std::max<double>(s.maximum, samples[i]);
  }
  s.mean = sum / s.count;
  double squares = 0;
  for (size_t i = 0; i < samples.size(); ++i)
    if (mask[i] != 0) squares += (samples[i] - s.mean) * (samples[i] - s.mean);
  // Divides by the count, not count - 1. Samples 10, 20, 99 with mask 255, 255, 0 give mean 15 and
  // deviation 5.
  s.stdDev = std::sqrt(squares / s.count);
  s.validPercent = 100.0 * s.count / static_cast<double>(samples.size());
  return s;
}

}  // namespace testsupport
