#include "Batch.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "BatchProgress.h"
#include "Export.h"
#include "Messages.h"
#include "Process.h"
#include "ProgressStream.h"

int RunBatch(const ExportPlan& plan) {
  const bool sharesTerminal = ::isatty(STDOUT_FILENO) && ::isatty(STDERR_FILENO);
  BatchProgress progress(plan.quiet ? nullptr : ProgressStream(), plan.saves.size(), ProgressRedraws(),
                         sharesTerminal);
  SetProgressMeters([&progress] { return progress.MeterForThisThread(); });
  SetLineGuard([&progress] { progress.SuspendForLine(); }, [&progress] { progress.ResumeAfterLine(); });

  // No save may replace or remove a file of any input of the batch.
  SaveInputs inputs;
  for (const ExportPlan::Save& save : plan.saves) inputs.Add(save.input);
  // The statistics decodes share the processors with the saves running beside them.
  const size_t jobs = std::min<size_t>(plan.jobs, plan.saves.size());
  ExpectConcurrentSaves(static_cast<unsigned>(jobs));
  std::atomic<size_t> next{0};
  std::atomic<size_t> failed{0};
  auto work = [&] {
    for (size_t file = next++; file < plan.saves.size(); file = next++) {
      const ExportPlan::Save& save = plan.saves[file];
      const InputLabel label(save.input);
      const BatchProgress::FileBinding binding(progress, file);
      SaveStarted();
      const bool saved = ExportOne(plan, save, inputs);
      SaveEnded(saved);
      if (!saved) ++failed;
    }
  };
  // Fewer saves at a time when no more threads can be started.
  std::vector<std::thread> workers;
  try {
    for (size_t j = 1; j < jobs; ++j) workers.push_back(StartSaveThread(work));
  } catch (const std::system_error&) {
  }
  work();
  for (std::thread& worker : workers) worker.join();

  ExpectConcurrentSaves(0);
  progress.Finish();
  SetLineGuard(nullptr, nullptr);
  SetProgressMeters(nullptr);
  PrintLine(std::to_string(plan.saves.size() - failed) + " saved, " + std::to_string(failed) + " failed");
  return failed == 0 ? 0 : 1;
}
