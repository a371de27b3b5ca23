#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "minihost/base/ProgressMeters.h"

namespace {

using minihost::ProgressEvent;

TEST(RecordingMeter, RecordsEveryCallAndMapsIntoTheInterval) {
  minihost::RecordingMeter meter;
  meter.ReportProgress(40);
  meter.SetTaskName(L"Saving to x");
  meter.SetProgressInterval(10, 60);
  meter.ReportProgress(50);
  meter.ReportProgress(100);
  const std::vector<ProgressEvent> events = meter.Events();
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0].kind, ProgressEvent::Report);
  EXPECT_DOUBLE_EQ(events[0].shown, 40);
  EXPECT_EQ(events[1].kind, ProgressEvent::TaskName);
  EXPECT_EQ(events[1].task, L"Saving to x");
  EXPECT_EQ(events[2].kind, ProgressEvent::Interval);
  EXPECT_DOUBLE_EQ(events[2].low, 10);
  EXPECT_DOUBLE_EQ(events[2].high, 60);
  EXPECT_DOUBLE_EQ(events[3].percent, 50);
  EXPECT_DOUBLE_EQ(events[3].shown, 35);
  EXPECT_DOUBLE_EQ(events[4].shown, 60);
  EXPECT_EQ(meter.Reports(), (std::vector<double>{40, 50, 100}));
}

// A scoped creator serves its own thread; other threads keep the installed one.
TEST(ScopedProgressMeterCreator, ServesItsThreadOnly) {
  const auto recording = boost::shared_ptr<minihost::RecordingMeter>(new minihost::RecordingMeter);
  minihost::SetProgressMeterCreator(nullptr);
  {
    minihost::ScopedProgressMeterCreator scoped([&] { return recording; });
    EXPECT_EQ(ProgressReporting::ProgressMeterFactory::Create(1), recording);
    boost::shared_ptr<ProgressReporting::ProgressMeter> elsewhere;
    std::thread other([&] { elsewhere = ProgressReporting::ProgressMeterFactory::Create(1); });
    other.join();
    EXPECT_NE(elsewhere, recording);
  }
  EXPECT_NE(ProgressReporting::ProgressMeterFactory::Create(1), recording);
}

// One call of a meter: an interval when low or high is set, else a report.
struct Call {
  double percent;
  double low = NAN, high = NAN;
};
Call Interval(double low, double high) { return Call{0, low, high}; }

struct ConsoleCase {
  const char* name;
  std::vector<Call> calls;
  std::string drawn;
};

std::string Draw(const std::vector<Call>& calls) {
  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  {
    minihost::ConsoleMeter meter(out);
    meter.SetTaskName(L"never drawn");
    for (const Call& call : calls) {
      if (std::isnan(call.low)) {
        meter.ReportProgress(call.percent);
      } else {
        meter.SetProgressInterval(call.low, call.high);
      }
    }
  }
  std::fclose(out);
  std::string drawn(text, size);
  std::free(text);
  return drawn;
}

std::vector<Call> EveryPercent() {
  std::vector<Call> calls;
  for (int p = 0; p <= 100; ++p) calls.push_back(Call{static_cast<double>(p)});
  return calls;
}

TEST(ConsoleMeter, DrawsGdalStyleProgress) {
  const std::string full = "0...10...20...30...40...50...60...70...80...90...100 - done.\n";
  std::vector<Call> save = {Interval(0, 98)};
  for (const Call& call : EveryPercent()) save.push_back(call);
  save.push_back(Interval(0, 100));
  save.push_back(Call{100});
  std::vector<Call> encodeOnly = {Interval(0, 98)};
  for (const Call& call : EveryPercent()) encodeOnly.push_back(call);

  const std::vector<ConsoleCase> cases = {
      {"jumps straight to the end", {{0}, {100}}, full},
      {"every percent", EveryPercent(), full},
      {"a save: 0-98 while encoding, then 100", save, full},
      {"98 is the last dot before 100; nothing more when destroyed", encodeOnly,
       "0...10...20...30...40...50...60...70...80...90..."},
      {"never backwards", {{50}, {20}, {50}}, "0...10...20...30...40...50"},
      {"upper half of the display", {Interval(50, 100), {0}, {50}}, "0...10...20...30...40...50...60...70.."},
      {"a step boundary computed in floating point", {{7.5}}, "0..."},
      {"done only once, beyond 100 clamped", {{150}, {100}}, full},
      {"negative and not-a-number reports draw nothing", {{-5}, {NAN}}, ""},
      {"nothing below the first step, not even the 0", {{0}, Interval(0, 50), {1}}, ""},
  };
  for (const ConsoleCase& c : cases) {
    EXPECT_EQ(Draw(c.calls), c.drawn) << c.name;
  }
}

TEST(ProgressMeterFactory, CreatesWhatIsInstalledAndNeverEmpty) {
  const long id = ProgressReporting::ProgressMeterFactory::get_ExecutionID();
  EXPECT_EQ(ProgressReporting::ProgressMeterFactory::get_ExecutionID(), id);
  boost::shared_ptr<ProgressReporting::ProgressMeter> meter =
      ProgressReporting::ProgressMeterFactory::Create(id);
  ASSERT_TRUE(meter);
  EXPECT_NE(dynamic_cast<minihost::SilentMeter*>(meter.get()), nullptr);

  boost::shared_ptr<minihost::RecordingMeter> recording(new minihost::RecordingMeter);
  minihost::SetProgressMeterCreator([recording] { return recording; });
  EXPECT_EQ(ProgressReporting::ProgressMeterFactory::Create(id), recording);

  minihost::SetProgressMeterCreator([] { return boost::shared_ptr<ProgressReporting::ProgressMeter>(); });
  EXPECT_TRUE(ProgressReporting::ProgressMeterFactory::Create(id));
  minihost::SetProgressMeterCreator(nullptr);
  EXPECT_NE(dynamic_cast<minihost::SilentMeter*>(ProgressReporting::ProgressMeterFactory::Create(id).get()),
            nullptr);
}

}  // namespace
