/*
 * Starts decode threads and works out how many a decode may use. RunningDecode objects and
 * ExpectConcurrentSaves feed two atomic counters, and DecodeThreadsAvailable divides the
 * processors by the larger.
 */
#include "minihost/jpegfile/DecodeThreads.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <system_error>

#include "minihost/base/WorkerThreads.h"

namespace minihost {

namespace {

constexpr int kMostThreads = 8;

std::atomic<int> running{0};
std::atomic<unsigned> expected{0};

int Processors() {
  // Worked out once, so later affinity changes go unnoticed.
  static const int count = [] {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  }();
  return count;
}

}  // namespace

bool StartDecodeThread(std::function<void()> work, std::thread& thread) {
  try {
    thread = StartWorkerThread(std::move(work));
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

RunningDecode::RunningDecode() { running.fetch_add(1); }
RunningDecode::~RunningDecode() { running.fetch_sub(1); }

int DecodeThreadsAvailable() {
  const int saves = std::max({1, running.load(), static_cast<int>(expected.load())});
  // With 16 processors and 3 saves, 16 / 3 - 1 gives 4 threads; with more saves than processors
  // the result is 1.
  return std::min(kMostThreads, std::max(1, Processors() / saves - 1));
}

void ExpectConcurrentSaves(unsigned saves) { expected.store(saves); }

}  // namespace minihost
