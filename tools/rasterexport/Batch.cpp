#include "Batch.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "BatchProgress.h"
#include "Export.h"
#include "Messages.h"
#include "minihost/base/ProgressMeters.h"
#include "minihost/base/WorkerThreads.h"
#include "minihost/statistics/DecodeThreads.h"

int RunBatch(const ExportPlan& plan) {
  const bool sharesTerminal = ::isatty(STDOUT_FILENO) && ::isatty(STDERR_FILENO);
  BatchProgress progress(plan.quiet ? nullptr : stdout, plan.saves.size(), sharesTerminal);
  minihost::SetProgressMeterCreator([&progress] { return progress.MeterForThisThread(); });
  SetLineGuard([&progress] { progress.SuspendForLine(); }, [&progress] { progress.ResumeAfterLine(); });

  // No save may replace or remove a file of any input of the batch.
  minihost::InputFiles inputs;
  for (const ExportPlan::Save& save : plan.saves) inputs.Add(save.input);
  // The statistics decodes share the processors with the saves running beside them.
  const size_t jobs = std::min<size_t>(plan.jobs, plan.saves.size());
  minihost::ExpectConcurrentSaves(static_cast<unsigned>(jobs));
  // One thread opens the inputs in order, at most jobs ahead of the saves: the
  // first georeferencing lookup on a thread costs GDAL/PROJ about 12 ms and
  // such lookups do not run in parallel, so N threads opening at once would
  // wait on each other for N times that; later lookups on the same thread
  // take well under a millisecond.
  struct Opened {
    boost::shared_ptr<tgrid::GriddedDataSource> source;
    bool done = false, ok = false;
  };
  std::vector<Opened> opened(plan.saves.size());
  std::mutex mutex;
  std::condition_variable changed;
  size_t taken = 0;
  const auto openAll = [&] {
    for (size_t file = 0; file < plan.saves.size(); ++file) {
      {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return file < taken + jobs; });
      }
      const InputLabel label(plan.saves[file].input);
      boost::shared_ptr<tgrid::GriddedDataSource> source;
      const bool ok = OpenForExport(plan, plan.saves[file], inputs, source);
      std::lock_guard<std::mutex> lock(mutex);
      opened[file].source = source;
      opened[file].ok = ok;
      opened[file].done = true;
      changed.notify_all();
    }
  };
  // Without a thread of its own, each save opens its input itself.
  std::thread opener;
  try {
    opener = minihost::StartWorkerThread(openAll);
  } catch (const std::system_error&) {
  }

  std::atomic<size_t> next{0};
  std::atomic<size_t> failed{0};
  auto work = [&] {
    for (size_t file = next++; file < plan.saves.size(); file = next++) {
      const ExportPlan::Save& save = plan.saves[file];
      const InputLabel label(save.input);
      const BatchProgress::FileBinding binding(progress, file);
      boost::shared_ptr<tgrid::GriddedDataSource> source;
      bool ok;
      if (!opener.joinable()) {
        ok = OpenForExport(plan, save, inputs, source);
      } else {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return opened[file].done; });
        source.swap(opened[file].source);
        ok = opened[file].ok;
        ++taken;
        changed.notify_all();
      }
      if (!ok || !SaveOpened(plan, save, source)) ++failed;
    }
  };
  // Fewer saves at a time when no more threads can be started.
  std::vector<std::thread> workers;
  try {
    for (size_t j = 1; j < jobs; ++j) workers.push_back(minihost::StartWorkerThread(work));
  } catch (const std::system_error&) {
  }
  work();
  for (std::thread& worker : workers) worker.join();
  if (opener.joinable()) opener.join();

  minihost::ExpectConcurrentSaves(0);
  progress.Finish();
  SetLineGuard(nullptr, nullptr);
  minihost::SetProgressMeterCreator(nullptr);
  PrintLine(std::to_string(plan.saves.size() - failed) + " saved, " + std::to_string(failed) + " failed");
  return failed == 0 ? 0 : 1;
}
