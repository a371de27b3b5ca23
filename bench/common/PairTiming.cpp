/*
 * Times two callables against each other and condenses the samples into medians and extremes.
 * TimePairs runs the warm-ups untimed, measures each side once per pair through TimeOnce, and
 * passes the collected ratios and seconds to Median. It does not pin the process, so a caller that
 * wants a single core calls PinToOneCore first.
 */
#include "common/PairTiming.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace benchcommon {
namespace {

// Works on a copy because it sorts. An even count averages the middle two: 1, 2, 4, 8 gives 3. The
// list must not be empty, so TimePairs needs at least one pair.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

double TimeOnce(const std::function<void()>& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

PairStatistics TimePairs(const std::function<void()>& a, const std::function<void()>& b, int pairs,
                         int warmUps) {
  for (int i = 0; i < warmUps; ++i) {
    a();
    b();
  }
  std::vector<double> ratios, timesA, timesB;
  for (int i = 0; i < pairs; ++i) {
    double ta, tb;
    if (i % 2 == 0) {
      ta = TimeOnce(a);
      tb = TimeOnce(b);
    } else {
      tb = TimeOnce(b);
      ta = TimeOnce(a);
    }
    ratios.push_back(ta / tb);
    timesA.push_back(ta);
    timesB.push_back(tb);
  }
  PairStatistics stats;
  stats.pairs = pairs;
  stats.medianRatio = Median(ratios);
  stats.minRatio = *std::min_element(ratios.begin(), ratios.end());
  stats.maxRatio = *std::max_element(ratios.begin(), ratios.end());
  stats.medianSecondsA = Median(timesA);
  stats.medianSecondsB = Median(timesB);
  return stats;
}

bool PinToOneCore(int* core) {
  const int cpu = sched_getcpu();
  if (cpu < 0) return false;
  cpu_set_t set;
  CPU_ZERO(&set);
  // The mask holds just the current core, so the scheduler can no longer move the caller to
  // another.
  CPU_SET(cpu, &set);
  if (sched_setaffinity(0, sizeof(set), &set) != 0) return false;
  *core = cpu;
  return true;
}

}  // namespace benchcommon
