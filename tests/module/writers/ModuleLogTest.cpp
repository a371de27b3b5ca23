// The module's log channel.

#include <gtest/gtest.h>

#include "minihost/base/Logging.h"
#include "minihost/testing/LogCapture.h"
#include "writers/ModuleLog.h"

namespace {

// Captures warnings and checks that the module's log call delivers its text under one named
// channel, which is created once.
TEST(ModuleLog, WarningsGoToTheModuleChannelWhenEnabled) {
  minihost::LogCapture capture;
  LogModuleWarning(L"Invalid quality specified (150).");
  // At threshold 4 the second warning must be dropped, which leaves exactly one captured.
  minihost::SetLogThreshold(4);
  LogModuleWarning(L"not shown");
  minihost::SetLogThreshold(3);
  const auto warnings = capture.Warnings();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].first, L"raster.CreatableGridCoverageFormat.JFIF");
  EXPECT_EQ(warnings[0].second, L"Invalid quality specified (150).");
  EXPECT_EQ(ModuleLogChannel(), ModuleLogChannel());
  EXPECT_EQ(minihost::LogChannelsCreated(L"raster.CreatableGridCoverageFormat.JFIF"), 1);
}

}  // namespace
