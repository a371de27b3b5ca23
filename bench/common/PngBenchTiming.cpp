/*
 * Runs two callables in alternating order and reduces their wall-clock times to a median, minimum
 * and maximum ratio. Warm-up runs come first and are not timed.
 */
#include "common/PngBenchTiming.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace pngbench {

namespace {

double Seconds(const std::function<void()>& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Takes a copy because sorting reorders it. An even count averages the middle two: 1, 2, 3, 10
// gives 2.5. The list must not be empty.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

PairRatios TimeInterleavedPairs(const std::function<void()>& a, const std::function<void()>& b, int pairs,
                                int warmUps) {
  for (int i = 0; i < warmUps; ++i) {
    a();
    b();
  }
  std::vector<double> ratios, secondsA, secondsB;
  for (int i = 0; i < pairs; ++i) {
    double ta = 0, tb = 0;
    if (i % 2 == 0) {
      ta = Seconds(a);
      tb = Seconds(b);
    } else {
      tb = Seconds(b);
      ta = Seconds(a);
    }
    // Above 1 means a took longer: 0.2 s against 0.1 s gives 2.
    ratios.push_back(ta / tb);
    secondsA.push_back(ta);
    secondsB.push_back(tb);
  }
  PairRatios result;
  result.pairs = pairs;
  // Median and the dereferenced min_element and max_element need at least one ratio, so no pairs
  // leaves the figures at 0.
  if (pairs <= 0) return result;
  result.median = Median(ratios);
  result.min = *std::min_element(ratios.begin(), ratios.end());
  result.max = *std::max_element(ratios.begin(), ratios.end());
  result.medianSecondsA = Median(secondsA);
  result.medianSecondsB = Median(secondsB);
  return result;
}

// Pid 0 selects the calling thread; threads it creates afterwards inherit the mask.
int PinToCurrentCore() {
  const int cpu = sched_getcpu();
  if (cpu < 0) return -1;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  return sched_setaffinity(0, sizeof(set), &set) == 0 ? cpu : -1;
}

}  // namespace pngbench
