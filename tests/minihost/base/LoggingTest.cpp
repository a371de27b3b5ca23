#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "host/TamsorLog.h"
#include "minihost/base/Logging.h"
#include "minihost/testing/LogCapture.h"

namespace {

class LogTest : public ::testing::Test {
 protected:
  void TearDown() override { minihost::SetLogThreshold(TamsorLog::LevelWarning); }
};

TEST_F(LogTest, ThresholdDecidesWhatIsEnabledAndLogged) {
  TamsorLog::Log log(L"test.threshold");
  EXPECT_TRUE(log.IsEnabled(TamsorLog::LevelWarning));
  EXPECT_TRUE(log.IsEnabled(TamsorLog::LevelError));
  EXPECT_FALSE(log.IsEnabled(TamsorLog::LevelInfo));

  minihost::LogCapture capture;
  log.LogWarning(L"shown \u00e9");
  minihost::SetLogThreshold(TamsorLog::LevelError);
  EXPECT_FALSE(log.IsEnabled(TamsorLog::LevelWarning));
  log.LogWarning(L"suppressed");
  minihost::SetLogThreshold(TamsorLog::LevelDebug);
  EXPECT_TRUE(log.IsEnabled(TamsorLog::LevelInfo));
  log.LogWarning(L"shown again");

  typedef std::pair<std::wstring, std::wstring> Entry;
  EXPECT_EQ(capture.Warnings(),
            (std::vector<Entry>{{L"test.threshold", L"shown \u00e9"}, {L"test.threshold", L"shown again"}}));
}

TEST_F(LogTest, CapturesSeeOnlyWhatWasLoggedDuringTheirLife) {
  TamsorLog::Log log(L"test.capture");
  log.LogWarning(L"before");
  minihost::LogCapture outer;
  log.LogWarning(L"one");
  {
    minihost::LogCapture inner;
    log.LogWarning(L"two");
    ASSERT_EQ(inner.Warnings().size(), 1u);
    EXPECT_EQ(inner.Warnings()[0].second, L"two");
  }
  ASSERT_EQ(outer.Warnings().size(), 2u);
  EXPECT_EQ(outer.Warnings()[0].second, L"one");
}

TEST_F(LogTest, CaptureIsThreadSafe) {
  minihost::LogCapture capture;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([] {
      TamsorLog::Log log(L"test.threads");
      for (int i = 0; i < 50; ++i) log.LogWarning(L"w");
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(capture.Warnings().size(), 200u);
}

TEST_F(LogTest, ChannelsAreCountedByName) {
  const int before = minihost::LogChannelsCreated(L"test.counted");
  { TamsorLog::Log a(L"test.counted"), b(L"test.counted"), other(L"test.other"); }
  EXPECT_EQ(minihost::LogChannelsCreated(L"test.counted"), before + 2);
  EXPECT_EQ(minihost::LogChannelsCreated(L"test.never"), 0);
}

}  // namespace
