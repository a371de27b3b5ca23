#pragma once
// What a program or a library sets up around its saves: GDAL's settings, the
// save signal handlers, the stored preferences, the progress meters, where the
// host's and GDAL's messages go, and the threads of a batch.

#include <cpl_error.h>

#include <boost/shared_ptr.hpp>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "SavePlan.h"
#include "host/ProgressReporting.h"

// A program of its own (rasterexport): GDAL settings of the exporter, each
// unless the user set it: compressed GeoTIFF blocks decoded on every core,
// uncompressed ones read directly (GTIFF_DIRECT_IO), a block cache that
// follows the strips, no index written beside a .gz input, and, when
// statistics are wanted, JPEG statistics decoded beside the writer.
void ApplyProgramDefaults(bool statistics);

// A library inside another program (the GDAL plug-in), once per process: the
// JPEG decode beside the writer (GDAL's block cache and threads belong to the
// program), and the save signal handlers where the program left the signals
// to their default.
void PrepareLibraryForSaves();

// The save signal handlers of a program of its own: a handled signal
// discards the saves in progress, leaving the older files as they were.
// beforeEnd, when given, runs in the handler just before the process ends
// (async-signal-safe functions only): a program's last line.
void HandleSaveSignals(void (*beforeEnd)() = nullptr);

// The plan's preferences stored for the whole process (a program that runs
// one plan); Save applies them to its own thread in any case.
void StorePreferences(const SavePlan& plan);

typedef std::function<boost::shared_ptr<ProgressReporting::ProgressMeter>()> MeterFactory;
// What the saves of this process report their progress to (null: nothing).
void SetProgressMeters(MeterFactory factory);
// For its lifetime, the saves of this thread report to what factory makes.
class ScopedProgressMeters {
 public:
  explicit ScopedProgressMeters(MeterFactory factory);
  ScopedProgressMeters(const ScopedProgressMeters&) = delete;
  ScopedProgressMeters& operator=(const ScopedProgressMeters&) = delete;
  ~ScopedProgressMeters();

 private:
  struct Scope;
  std::unique_ptr<Scope> scope_;
};
// GDAL's 0...10...20...30...40...50...60...70...80...90...100 - done. on out.
MeterFactory ConsoleMeters(FILE* out);
// Meters that show nothing.
MeterFactory SilentMeters();

// While one exists, GDAL's messages of the work done for this thread's save,
// on any thread, carry label (a batch names the input).
class SaveLabel {
 public:
  explicit SaveLabel(const std::string& label);
  SaveLabel(const SaveLabel&) = delete;
  SaveLabel& operator=(const SaveLabel&) = delete;
  ~SaveLabel();

 private:
  struct Scope;
  std::unique_ptr<Scope> scope_;
};
// The label of the save this thread works for; empty when none.
const std::string& CurrentSaveLabel();

// GDAL's warnings and debug messages go to handler (its failures come back
// from the calls that failed); the host's log warnings, the module's among
// them, go to sink.
void RouteGdalMessages(CPLErrorHandler handler);
void RouteHostWarnings(std::function<void(const std::string& message)> sink);

// A batch runs saves saves at a time: the statistics decodes share the
// processors with them. 0 when the batch is over.
void ExpectConcurrentSaves(unsigned saves);
// A thread for a batch's saves, started with the terminating signals blocked
// (they are handled on the main thread).
std::thread StartSaveThread(std::function<void()> work);
