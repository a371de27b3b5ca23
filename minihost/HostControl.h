#pragma once
// Controls of the minimal host that its users (the CLI, the tests) set: log
// threshold and capture, progress meters, preferences, file-layer faults.

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "host/ProgressReporting.h"
#include "host/TerrException.h"

namespace minihost {

// ---- error reports ----
// Leaves a report with message behind handle (what a failing host C call does).
void RecordError(TerrErrorReportHandle handle, const std::wstring& message);
// The message of a report.
std::wstring ErrorReportMessage(TerrErrorReportP report);

// ---- logging ----
// Messages of at least this level are enabled (default: the warning level 3).
void SetLogThreshold(int level);
// Every warning logged from now on is also kept; returns (channel, message) pairs.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  std::vector<std::pair<std::wstring, std::wstring>> Warnings() const;
};
// How many log channels of this name were created in this process.
int LogChannelsCreated(const std::wstring& name);

// ---- progress ----
// One recorded meter call.
struct ProgressEvent {
  enum Kind { TaskName, Interval, Report } kind;
  std::wstring task;
  double low = 0, high = 0;  // Interval
  double percent = 0;        // Report: the value reported
  double shown = 0;          // Report: the value mapped into the interval
};

class RecordingMeter : public ProgressReporting::ProgressMeter {
 public:
  void SetTaskName(std::wstring name) override;
  void SetProgressInterval(double low, double high) override;
  void ReportProgress(double percent) override;
  std::vector<ProgressEvent> Events() const;
  std::vector<double> Reports() const;  // the values passed to ReportProgress

 private:
  mutable std::mutex mutex_;
  std::vector<ProgressEvent> events_;
  double low_ = 0, high_ = 100;
};

// Draws 0...10...20...30...40...50...60...70...80...90...100 - done. on a stream,
// starting once the progress passes the first 2.5 % step.
class ConsoleMeter : public ProgressReporting::ProgressMeter {
 public:
  explicit ConsoleMeter(FILE* out);
  ~ConsoleMeter() override;
  void SetTaskName(std::wstring name) override;
  void SetProgressInterval(double low, double high) override;
  void ReportProgress(double percent) override;

 private:
  FILE* out_;
  double low_ = 0, high_ = 100;
  int drawn_ = -1;  // last 2.5 % step drawn
  bool done_ = false;
};

// A meter that shows nothing.
class SilentMeter : public ProgressReporting::ProgressMeter {
 public:
  void SetTaskName(std::wstring) override {}
  void SetProgressInterval(double, double) override {}
  void ReportProgress(double) override {}
};

// What ProgressMeterFactory::Create returns from now on (default: a SilentMeter each time).
void SetProgressMeterCreator(std::function<boost::shared_ptr<ProgressReporting::ProgressMeter>()> creator);
// The meter ProgressMeterFactory::Create last made on this thread, while its
// owner (the running save) holds it; null otherwise.
boost::shared_ptr<ProgressReporting::ProgressMeter> CurrentProgressMeter();

// ---- preferences ----
void SetPreference(const std::wstring& category, const std::wstring& key, const std::wstring& value);
void ClearPreferences();
// One preference as a file or the command line gives it; where names its
// origin for messages ("prefs.ini:3"), empty for the command line.
struct PreferenceSetting {
  std::wstring category, key, value;
  std::string where;
};
// Reads an INI file ([category] sections, key=value lines, ; or # comments)
// and appends its settings in file order, storing nothing. False with a
// message, and nothing appended, when the file cannot be read or a line is malformed.
bool ReadPreferenceFile(const std::string& path, std::vector<PreferenceSetting>& settings,
                        std::string& message);
// ReadPreferenceFile, then stores every setting.
bool LoadPreferenceFile(const std::string& path, std::string& message);
// Whether the host reads this preference (categories and keys match without
// regard to ASCII case) and can read its value as the preference's type.
// Otherwise message says why, naming what the host reads.
enum class PreferenceCheck { Readable, UnknownCategory, UnknownKey, Unreadable };
PreferenceCheck CheckPreference(const PreferenceSetting& setting, std::wstring& message);
// The host's reading of a boolean preference's text (true/yes/on/1, false/no/off/0,
// any case); false when it reads as neither.
bool ReadBooleanPreferenceText(const std::wstring& text, bool& value);
// The next preference query records this error instead of answering (tests).
void FailNextPreferenceQuery(const std::wstring& message);

// ---- file layer ----
// Faults of tfio_fwrite: the write number failAtWrite (0-based, counted over
// all files opened from now on) writes short; errnoValue (e.g. ENOSPC) is set.
void InjectWriteFault(int failAtWrite, int errnoValue);
void ClearFileFaults();
int WritesSoFar();
// The next tfio_fclose fails with errnoValue after closing the file, as when
// the data still buffered cannot be flushed to a full disk.
void InjectCloseFault(int errnoValue);

// UTF-8 and wide strings.
std::string ToUtf8(const std::wstring& text);
std::wstring FromUtf8(const std::string& text);
// The length of the well-formed UTF-8 sequence at text[i] (1 to 4), its code
// point in code; 0 when none starts there (a stray byte, a sequence cut short,
// an overlong form, a surrogate, a value beyond U+10FFFF).
size_t Utf8SequenceAt(const std::string& text, size_t i, uint32_t& code);

}  // namespace minihost
