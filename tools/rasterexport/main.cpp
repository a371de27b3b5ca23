// rasterexport: saves rasters that GDAL reads as JPEG/JFIF or PNG through the
// export module, as the host would.

#include <cpl_conv.h>
#include <malloc.h>
#include <unistd.h>
#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Batch.h"
#include "CliOptions.h"
#include "Export.h"
#include "ExportPlan.h"
#include "FormatListing.h"
#include "LibraryVersions.h"
#include "Messages.h"
#include "Process.h"
#include "ProgressStream.h"
#include "Usage.h"

namespace {

const int kUsageError = 2;

int UsageError(const std::string& message) {
  PrintLine("rasterexport: " + message + " (see --help)");
  return kUsageError;
}

// The status of an action that only prints: 1, with a message, when its
// output could not be written (a full disk, a closed pipe).
int Written(const char* action) {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  PrintLine(std::string("rasterexport: ") + action +
            ": cannot write standard output: " + std::strerror(errno));
  return 1;
}

// The saves running at once allocate strips, chunks of the written file and
// decode buffers of a few MiB, many of them fresh. glibc would map each of
// those above 128 KiB on its own and grow a thread's heap 128 KiB at a time;
// every mapping, unmapping and growth takes the process's memory lock that
// the other threads' page faults wait on. Heaps grow, and stay, in steps of
// 16 MiB instead, and blocks up to 32 MiB come from them and are reused.
void TuneAllocator() {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TOP_PAD, 16 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

// Ends the process once the saves are done: every file is committed and
// synced, so what exit() would still do (GDAL's and PROJ's caches freed, their
// databases closed, about 7 ms) is left out. Under a sanitizer or memcheck
// the process exits normally, so that their leak check sees a clean end.
[[noreturn]] void EndProcess(int status) {
  std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  std::exit(status);
#else
#ifdef RUNNING_ON_VALGRIND
  if (RUNNING_ON_VALGRIND) std::exit(status);
#endif
  ::_exit(status);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  TuneAllocator();
  CliOptions options;
  std::string message;
  if (!ParseOptions(std::vector<std::string>(argv + 1, argv + argc), options, message))
    return UsageError(message);
  switch (options.action) {
    case CliOptions::ShowHelp:
      std::fputs(UsageText().c_str(), stdout);
      return Written("--help");
    case CliOptions::ShowVersion:
      std::printf("rasterexport %s\n", EXPORTFORMATS_VERSION);
      for (const auto& library : LibraryVersions())
        std::printf("  %s %s\n", library.first.c_str(), library.second.c_str());
      return Written("--version");
    case CliOptions::ListFormats:
      PrintFormats(stdout);
      return Written("--formats");
    case CliOptions::Export:
      break;
  }

  RouteGdalMessages();
  RouteHostWarnings();
  for (const auto& config : options.configOptions)
    CPLSetConfigOption(config.first.c_str(), config.second.c_str());
  ApplyProgramDefaults(StatisticsWanted(options.save));
  ExportPlan plan;
  std::vector<std::string> warnings;
  if (!PlanExport(options, plan, warnings, message)) return UsageError(message);
  for (const std::string& warning : warnings) PrintLine("WARNING: " + warning);
  StorePreferences(plan.save);

  ExpectSaves(plan.saves.size());
  HandleSaveSignals(&SayInterrupted);
  if (plan.batch) EndProcess(RunBatch(plan));
  SetProgressMeters(plan.quiet ? SilentMeters() : ConsoleMeters(ProgressStream()));
  SaveInputs inputs;
  inputs.Add(plan.saves.front().input);
  SaveStarted();
  const bool saved = ExportOne(plan, plan.saves.front(), inputs);
  SaveEnded(saved);
  EndProcess(saved ? 0 : 1);
}
