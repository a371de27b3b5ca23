#include <gtest/gtest.h>

#include "host/TerrException.h"
#include "minihost/base/ErrorReports.h"

namespace {

TEST(ErrorScope, ThrowCarriesMessageAndPlace) {
  TerrException scope("Source.cpp", "Owner::Function");
  try {
    scope.Throw(42, L"Gr\u00fc\u00dfe \u65e5\u672c");
    FAIL() << "Throw returned";
  } catch (const TerrError& error) {
    EXPECT_EQ(error.Message(), L"Gr\u00fc\u00dfe \u65e5\u672c");
    EXPECT_STREQ(error.what(),
                 "Gr\xc3\xbc\xc3\x9f"
                 "e \xe6\x97\xa5\xe6\x9c\xac");
    EXPECT_EQ(error.File(), "Source.cpp");
    EXPECT_EQ(error.Function(), "Owner::Function");
    EXPECT_EQ(error.Line(), 42);
  }
  try {
    scope.Throw(7, "narrow \xc3\xa9");
    FAIL() << "Throw returned";
  } catch (const TerrError& error) {
    EXPECT_EQ(error.Message(), L"narrow \u00e9");
    EXPECT_EQ(error.Line(), 7);
  }
}

TEST(ErrorScope, CheckRaisesRecordedReportOnceAndClears) {
  TerrException scope("File", "Function");
  EXPECT_TRUE(scope.IsClear());
  EXPECT_NO_THROW(scope.Check(1));

  minihost::RecordError(scope.ErrorReportHandle(), L"disk on fire");
  EXPECT_FALSE(scope.IsClear());
  ASSERT_NE(scope.CurrentErrorReport(), nullptr);
  EXPECT_EQ(minihost::ErrorReportMessage(scope.CurrentErrorReport()), L"disk on fire");
  try {
    scope.Check(99);
    FAIL() << "Check did not raise the pending report";
  } catch (const TerrError& error) {
    EXPECT_EQ(error.Message(), L"disk on fire");
    EXPECT_EQ(error.Line(), 99);
    EXPECT_EQ(error.Function(), "Function");
  }
  EXPECT_TRUE(scope.IsClear());
  EXPECT_EQ(scope.CurrentErrorReport(), nullptr);
  EXPECT_NO_THROW(scope.Check(100));
}

TEST(ErrorScope, FirstReportWinsAndDiscardClears) {
  TerrException scope("File", "Function");
  minihost::RecordError(scope.ErrorReportHandle(), L"cause");
  minihost::RecordError(scope.ErrorReportHandle(), L"consequence");
  EXPECT_EQ(minihost::ErrorReportMessage(scope.CurrentErrorReport()), L"cause");
  scope.DiscardErrorReport();
  EXPECT_TRUE(scope.IsClear());
  EXPECT_NO_THROW(scope.Check(1));
}

TEST(ErrorScope, ThrowDropsPendingReportSoLaterChecksStayClean) {
  TerrException scope("File", "Function");
  minihost::RecordError(scope.ErrorReportHandle(), L"earlier");
  EXPECT_THROW(scope.Throw(1, "now"), TerrError);
  EXPECT_TRUE(scope.IsClear());
}

TEST(ErrorReports, DeleteNullsTheHandleAndToleratesNull) {
  TerrErrorReportP report = nullptr;
  minihost::RecordError(&report, L"x");
  ASSERT_NE(report, nullptr);
  terr_PrintErrorReport(report, 1, 0);
  terr_DeleteErrorReportEx(&report);
  EXPECT_EQ(report, nullptr);
  terr_DeleteErrorReportEx(&report);
  terr_DeleteErrorReportEx(nullptr);
  terr_PrintErrorReport(nullptr, 1, 0);
  minihost::RecordError(nullptr, L"nobody listens");
}

}  // namespace
