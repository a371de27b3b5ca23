/*
 * Merges the reports of saves on several threads into one line of text. A FileBinding stores the
 * batch and file index in a thread-local, from which MeterForThisThread makes a FileMeter; the
 * meter scales each report and passes it to Report, which updates the file's share and redraws.
 * Methods ending in Locked expect the caller to hold mutex_. Bindings and meters keep a reference
 * to the batch, so it must outlive them.
 */
#include "BatchProgress.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "Process.h"

namespace {

struct Binding {
  const BatchProgress* progress = nullptr;
  size_t file = 0;
};
thread_local Binding binding;

}  // namespace

// Maps the save's reports into its interval, as the console meter does, and
// hands the result to the batch.
class BatchProgress::FileMeter : public ProgressReporting::ProgressMeter {
 public:
  FileMeter(BatchProgress& progress, size_t file) : progress_(progress), file_(file) {}
  void SetTaskName(std::wstring) override {}
  void SetProgressInterval(double low, double high) override {
    low_ = low;
    high_ = high;
  }
  void ReportProgress(double percent) override {
    // With an interval of 20 to 60, a report of 50 becomes 40.
    progress_.Report(file_, low_ + percent * (high_ - low_) / 100.0);
  }

 private:
  BatchProgress& progress_;
  size_t file_;
  double low_ = 0, high_ = 100;
};

// Suspending matters only for a line that is redrawn in place, so sharesTerminal_ also requires
// redraws. percent_ gets its full size here and is not resized later.
BatchProgress::BatchProgress(FILE* out, size_t files, bool redraws, bool sharesTerminal)
    : out_(out), redraws_(redraws), sharesTerminal_(redraws && sharesTerminal), percent_(files, 0.0) {}

BatchProgress::FileBinding::FileBinding(BatchProgress& progress, size_t file)
    : progress_(progress), file_(file) {
  binding = Binding{&progress, file};
}

BatchProgress::FileBinding::~FileBinding() {
  // Resets to unbound, not to an earlier binding, so bindings on one thread must not be nested.
  binding = Binding{};
  progress_.FileDone(file_);
}

boost::shared_ptr<ProgressReporting::ProgressMeter> BatchProgress::MeterForThisThread() {
  // Also covers a thread bound to a different batch.
  if (binding.progress != this) return SilentMeters()();
  return boost::shared_ptr<ProgressReporting::ProgressMeter>(new FileMeter(*this, binding.file));
}

void BatchProgress::Report(size_t file, double percent) {
  // A NaN has no place in the ordering clamp relies on, and would spoil the total.
  if (!std::isfinite(percent)) return;
  std::lock_guard<std::mutex> lock(mutex_);
  // Never backwards, and never past the whole file.
  percent_[file] = std::clamp(percent, percent_[file], 100.0);
  DrawLocked();
}

void BatchProgress::FileDone(size_t file) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A file counts in full once its binding ends, whether or not its save succeeded.
  percent_[file] = 100.0;
  ++done_;
  DrawLocked();
}

void BatchProgress::SuspendForLine() {
  if (!sharesTerminal_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  suspended_ = true;
  if (out_ == nullptr || drawn_.empty()) return;
  // Blanks the line with as many spaces as it had characters, then returns to column one.
  std::fprintf(out_, "\r%*s\r", static_cast<int>(drawn_.size()), "");
  std::fflush(out_);
  // Forgetting the text makes the next DrawLocked write it again even if nothing changed.
  drawn_.clear();
}

void BatchProgress::ResumeAfterLine() {
  if (!sharesTerminal_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  suspended_ = false;
  DrawLocked();
}

void BatchProgress::Finish() {
  std::lock_guard<std::mutex> lock(mutex_);
  DrawLocked();
  if (out_ != nullptr && redraws_ && !drawn_.empty()) {
    std::fputc('\n', out_);
    std::fflush(out_);
  }
  drawn_.clear();
  // Later reports find no stream and draw nothing.
  out_ = nullptr;
}

std::string BatchProgress::TextLocked() const {
  const double total = std::accumulate(percent_.begin(), percent_.end(), 0.0);
  // The mean over all files, rounded down: 100, 50, 0 and 0 give 37. The small addend keeps a sum
  // just under a whole number, through floating-point error, from showing one percent less.
  const int overall = percent_.empty()
                          ? 100
                          : static_cast<int>(std::floor(total / static_cast<double>(percent_.size()) + 1e-9));
  return std::to_string(done_) + "/" + std::to_string(percent_.size()) + " files, " +
         std::to_string(overall) + "%";
}

void BatchProgress::DrawLocked() {
  if (out_ == nullptr || suspended_) return;
  const std::string text = TextLocked();
  if (!redraws_) {
    // Off a terminal, a change in percentage alone writes nothing; only a new count of finished
    // files does.
    if (done_ == doneDrawn_) return;
    doneDrawn_ = done_;
    std::fprintf(out_, "%s\n", text.c_str());
    std::fflush(out_);
    return;
  }
  if (text == drawn_) return;
  // The new text is never shorter than the old: the counts only grow.
  std::fprintf(out_, "\r%s", text.c_str());
  std::fflush(out_);
  drawn_ = text;
}
