#pragma once
// Interleaved pair timing for the PNG benchmark: warm-ups, then pairs run
// A B, B A, A B, … on one core, so that drift in the machine's speed falls on
// both sides alike; the figure is the median of the per-pair ratios A / B.

#include <functional>

namespace pngbench {

struct PairRatios {
  int pairs = 0;
  double median = 0;
  double min = 0;
  double max = 0;
  double medianSecondsA = 0;
  double medianSecondsB = 0;
};

PairRatios TimeInterleavedPairs(const std::function<void()>& a, const std::function<void()>& b, int pairs,
                                int warmUps);

// Pins the process to the core it runs on (sched_setaffinity); -1 when refused.
int PinToCurrentCore();

}  // namespace pngbench
