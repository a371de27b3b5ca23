#pragma once
// The progress of a batch: "3/12 files, 41%", one line redrawn in place on a
// terminal; elsewhere (a log, a pipe) that line is written once per file done.
// Saves running at the same time on several threads report into it through
// meters that the host's meter factory creates on each save's thread.

#include <boost/shared_ptr.hpp>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "host/ProgressReporting.h"

class BatchProgress {
 public:
  // out null: nothing is drawn (quiet). redraws: out is a terminal, where the
  // line is redrawn in place. sharesTerminal: out is the terminal that
  // standard error writes to, so the line makes way for other lines.
  BatchProgress(FILE* out, size_t files, bool redraws, bool sharesTerminal);
  BatchProgress(const BatchProgress&) = delete;
  BatchProgress& operator=(const BatchProgress&) = delete;

  // Binds the calling thread to one file of the batch while it lives: the
  // meters made on this thread report into that file's share of the line, and
  // the file counts as done when the binding ends.
  class FileBinding {
   public:
    FileBinding(BatchProgress& progress, size_t file);
    ~FileBinding();
    FileBinding(const FileBinding&) = delete;
    FileBinding& operator=(const FileBinding&) = delete;

   private:
    BatchProgress& progress_;
    size_t file_;
  };

  // A meter for the file bound to the calling thread; one that shows nothing
  // on a thread bound to no file of this batch.
  boost::shared_ptr<ProgressReporting::ProgressMeter> MeterForThisThread();

  // Around a line written to standard error. On a shared terminal the progress
  // line is cleared, then redrawn below it with the updates made meanwhile.
  void SuspendForLine();
  void ResumeAfterLine();

  // Ends the line once every file is done.
  void Finish();

 private:
  class FileMeter;
  void Report(size_t file, double percent);
  void FileDone(size_t file);
  std::string TextLocked() const;
  void DrawLocked();

  FILE* out_;
  const bool redraws_;
  const bool sharesTerminal_;
  std::mutex mutex_;
  std::vector<double> percent_;  // of each file, 0 to 100
  size_t done_ = 0;
  size_t doneDrawn_ = 0;  // files done when a line was last written (not redrawing)
  std::string drawn_;
  bool suspended_ = false;
};
