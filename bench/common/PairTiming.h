#pragma once
// Interleaved pair timing for side-by-side benchmarks: warm-ups, then pairs
// run A B, B A, A B, … so that drift in the machine's speed falls on both
// sides alike; the figure is the median of the per-pair ratios A / B.

#include <functional>

namespace benchcommon {

struct PairStatistics {
  int pairs = 0;
  double medianRatio = 0;
  double minRatio = 0;
  double maxRatio = 0;
  double medianSecondsA = 0;
  double medianSecondsB = 0;
};

PairStatistics TimePairs(const std::function<void()>& a, const std::function<void()>& b, int pairs,
                         int warmUps = 3);

// Seconds one call of f takes (steady clock).
double TimeOnce(const std::function<void()>& f);

// Pins the process to the core it runs on; false when the system refuses.
bool PinToOneCore(int* core);

}  // namespace benchcommon
