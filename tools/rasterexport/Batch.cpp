#include "Batch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <map>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "BatchProgress.h"
#include "Export.h"
#include "Messages.h"
#include "minihost/base/ProgressMeters.h"
#include "minihost/base/WorkerThreads.h"
#include "minihost/files/OutputDirectory.h"
#include "minihost/files/OutputGuard.h"
#include "minihost/jpegfile/DecodeThreads.h"

namespace {

std::string Folded(const std::string& path) {
  std::string folded = path;
  for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return folded;
}

// An input named twice, however spelled (a link, another path, another case
// where the file system folds it), or two outputs that the directory's file
// system folds into one name: the message of the usage error, or empty.
std::string NameClash(const ExportPlan& plan) {
  std::map<std::pair<dev_t, ino_t>, std::string> byFile;
  std::map<std::string, std::string> inputByFolded, outputByFolded;
  int folds = -1;  // unknown until two outputs differ in case alone
  for (const ExportPlan::Save& save : plan.saves) {
    struct stat info;
    std::string twice;
    if (::stat(save.input.c_str(), &info) == 0) {
      auto taken = byFile.emplace(std::make_pair(info.st_dev, info.st_ino), save.input);
      if (!taken.second) twice = taken.first->second;
    }
    auto folded = inputByFolded.emplace(Folded(save.input), save.input);
    if (twice.empty() && !folded.second && minihost::SameFile(folded.first->second, save.input))
      twice = folded.first->second;
    if (!twice.empty()) {
      return twice == save.input ? "'" + save.input + "' is named twice"
                                 : "'" + twice + "' and '" + save.input + "' name the same input";
    }
    auto output = outputByFolded.emplace(Folded(save.output), save.output);
    if (!output.second) {
      if (folds < 0) folds = minihost::FoldsCase(minihost::DirectoryOf(save.output)) ? 1 : 0;
      if (folds == 1)
        return "'" + output.first->second + "' and '" + save.output +
               "' are one name where they would be saved: its file system ignores case";
    }
  }
  return std::string();
}

}  // namespace

int RunBatch(const ExportPlan& plan) {
  const std::string clash = NameClash(plan);
  if (!clash.empty()) {
    PrintLine("rasterexport: " + clash + " (see --help)");
    return 2;
  }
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
  std::atomic<size_t> next{0};
  std::atomic<size_t> failed{0};
  auto work = [&] {
    for (size_t file = next++; file < plan.saves.size(); file = next++) {
      const ExportPlan::Save& save = plan.saves[file];
      const InputLabel label(save.input);
      const BatchProgress::FileBinding binding(progress, file);
      if (!ExportOne(plan, save, inputs)) ++failed;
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

  minihost::ExpectConcurrentSaves(0);
  progress.Finish();
  SetLineGuard(nullptr, nullptr);
  minihost::SetProgressMeterCreator(nullptr);
  PrintLine(std::to_string(plan.saves.size() - failed) + " saved, " + std::to_string(failed) + " failed");
  return failed == 0 ? 0 : 1;
}
