#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <thread>

#include "host/Preferences.h"
#include "minihost/base/BoundedText.h"
#include "minihost/base/ErrorReports.h"
#include "minihost/base/PreferenceStore.h"
#include "minihost/base/Utf8.h"
#include "minihost/testing/PreferenceFaults.h"
#include "tests/support/TempDir.h"

namespace {

class PreferencesTest : public ::testing::Test {
 protected:
  void SetUp() override { minihost::ClearPreferences(); }
  void TearDown() override { minihost::ClearPreferences(); }

  // The number preference jfif:key and whether the query left a report.
  double Number(const wchar_t* key, double fallback, bool& failed) {
    TerrException scope("t", "t");
    const double value = tpmg_GetNumberPreference(L"jfif", key, fallback, scope.ErrorReportHandle());
    failed = !scope.IsClear();
    return value;
  }
  int Boolean(const wchar_t* key, int fallback, bool& failed) {
    TerrException scope("t", "t");
    const int value = tpmg_GetBooleanPreference(L"PNG", key, fallback, scope.ErrorReportHandle());
    failed = !scope.IsClear();
    return value;
  }

  testsupport::TempDir dir_;
};

TEST_F(PreferencesTest, NumbersParseInTheCLocale) {
  struct Case {
    const wchar_t* text;
    double value;  // what is returned with the default 87
    bool failed;
  };
  const Case cases[] = {
      {L"92.7", 92.7, false}, {L" 92 ", 92, false}, {L"+5", 5, false},  {L"-1e2", -100, false},
      {L"0", 0, false},       {L"92,7", 87, true},  {L"abc", 87, true}, {L"", 87, true},
      {L"12abc", 87, true},   {L"nan", 87, true},   {L"inf", 87, true}, {L"++5", 87, true},
  };
  for (const Case& c : cases) {
    minihost::SetPreference(L"jfif", L"num_quality", c.text);
    bool failed = false;
    EXPECT_DOUBLE_EQ(Number(L"num_quality", 87, failed), c.value) << "text \"" << c.text << "\"";
    EXPECT_EQ(failed, c.failed) << "text \"" << c.text << "\"";
  }
  bool failed = true;
  EXPECT_DOUBLE_EQ(Number(L"unset", 87, failed), 87);
  EXPECT_FALSE(failed);
}

TEST_F(PreferencesTest, BooleansAcceptTheUsualWords) {
  struct Case {
    const wchar_t* text;
    int value;  // with the default 1
    bool failed;
  };
  const Case cases[] = {
      {L"true", 1, false},  {L"FALSE", 0, false}, {L"Yes", 1, false}, {L"no", 0, false},
      {L"ON", 1, false},    {L"off", 0, false},   {L"1", 1, false},   {L"0", 0, false},
      {L" off ", 0, false}, {L"maybe", 1, true},  {L"2", 1, true},    {L"", 1, true},
  };
  for (const Case& c : cases) {
    minihost::SetPreference(L"PNG", L"create_world_file", c.text);
    bool failed = false;
    EXPECT_EQ(Boolean(L"create_world_file", 1, failed), c.value) << "text \"" << c.text << "\"";
    EXPECT_EQ(failed, c.failed) << "text \"" << c.text << "\"";
  }
}

TEST_F(PreferencesTest, MalformedValueReportNamesThePreference) {
  minihost::SetPreference(L"jfif", L"num_quality", L"high");
  TerrException scope("t", "t");
  tpmg_GetNumberPreference(L"jfif", L"num_quality", 87, scope.ErrorReportHandle());
  try {
    scope.Check(1);
    FAIL();
  } catch (const TerrError& error) {
    EXPECT_NE(error.Message().find(L"jfif:num_quality"), std::wstring::npos) << error.what();
    EXPECT_NE(error.Message().find(L"high"), std::wstring::npos) << error.what();
  }
}

TEST_F(PreferencesTest, FailNextQueryFailsExactlyOnce) {
  minihost::SetPreference(L"PNG", L"create_prj_file", L"false");
  minihost::FailNextPreferenceQuery(L"preferences unavailable");
  TerrException scope("t", "t");
  EXPECT_EQ(tpmg_GetBooleanPreference(L"PNG", L"create_prj_file", 1, scope.ErrorReportHandle()), 1);
  EXPECT_EQ(minihost::ErrorReportMessage(scope.CurrentErrorReport()), L"preferences unavailable");
  scope.DiscardErrorReport();
  EXPECT_EQ(tpmg_GetBooleanPreference(L"PNG", L"create_prj_file", 1, scope.ErrorReportHandle()), 0);
  EXPECT_TRUE(scope.IsClear());
}

TEST_F(PreferencesTest, IniFileLoadsSectionsAndComments) {
  const std::string path = dir_.File("prefs.ini");
  std::ofstream(path) << "\xEF\xBB\xBF; comment\n"
                         "[jfif]\n"
                         "num_quality = 92.5\r\n"
                         "  # another comment\n"
                         "\n"
                         "[PNG]\n"
                         "create_world_file=off\n"
                         "title = a=b \xc3\xa9\n";
  std::string message;
  ASSERT_TRUE(minihost::LoadPreferenceFile(path, message)) << message;
  bool failed = false;
  EXPECT_DOUBLE_EQ(Number(L"num_quality", 87, failed), 92.5);
  EXPECT_EQ(Boolean(L"create_world_file", 1, failed), 0);
  EXPECT_FALSE(failed);
  // Categories and keys match regardless of case.
  TerrException scope("t", "t");
  EXPECT_EQ(tpmg_GetBooleanPreference(L"png", L"CREATE_WORLD_FILE", 1, scope.ErrorReportHandle()), 0);
}

TEST_F(PreferencesTest, MalformedIniFileIsRefusedWholeWithItsLine) {
  struct Case {
    const char* text;
    const char* where;
  };
  const Case cases[] = {
      {"[jfif]\nnum_quality=50\nno equals sign\n", ":3:"},
      {"num_quality=50\n", ":1:"},
      {"[jfif]\nnum_quality=50\n[unclosed\n", ":3:"},
      {"[jfif]\n=50\n", ":2:"},
      {"[]\n", ":1:"},
  };
  for (const Case& c : cases) {
    minihost::ClearPreferences();
    const std::string path = dir_.File("bad.ini");
    std::ofstream(path) << c.text;
    std::string message;
    EXPECT_FALSE(minihost::LoadPreferenceFile(path, message)) << c.text;
    EXPECT_NE(message.find(path + c.where), std::string::npos) << message;
    bool failed = false;
    EXPECT_DOUBLE_EQ(Number(L"num_quality", 87, failed), 87) << "a refused file must set nothing: " << c.text;
  }
  std::string message;
  EXPECT_FALSE(minihost::LoadPreferenceFile(dir_.File("missing.ini"), message));
  EXPECT_NE(message.find("missing.ini"), std::string::npos);
}

// A preference file is read in bounded memory: past 4 MiB it is refused,
// whatever it is (a regular file, /dev/zero, a FIFO that never ends).
TEST_F(PreferencesTest, AFileLargerThanTheLimitIsRefused) {
  const std::string limitText = "it holds more than 4 MiB, the most a preference file may hold";
  const std::string comment = "; " + std::string(1021, 'c') + "\n";  // 1 KiB a line
  std::string full = "[jfif]\nnum_quality=70\n";
  while (full.size() + comment.size() <= minihost::kPreferenceFileLimit) full += comment;
  full += std::string(minihost::kPreferenceFileLimit - full.size(), '\n');
  std::ofstream(dir_.File("full.ini")) << full;
  std::ofstream(dir_.File("over.ini")) << full << ";";
  std::vector<minihost::PreferenceSetting> settings;
  std::string message;
  EXPECT_TRUE(minihost::ReadPreferenceFile(dir_.File("full.ini"), settings, message)) << message;
  EXPECT_EQ(settings.size(), 1u);

  const std::string fifo = dir_.File("endless.ini");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&fifo] {
    std::signal(SIGPIPE, SIG_IGN);
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    const std::string line = "[jfif]\n";
    while (fd >= 0 && ::write(fd, line.data(), line.size()) > 0) {
    }
    if (fd >= 0) ::close(fd);
  });
  for (const std::string& path : {dir_.File("over.ini"), std::string("/dev/zero"), fifo}) {
    settings.clear();
    message.clear();
    EXPECT_FALSE(minihost::ReadPreferenceFile(path, settings, message)) << path;
    EXPECT_EQ(message, "Cannot read the preference file " + path + ": " + limitText);
    EXPECT_TRUE(settings.empty());
  }
  writer.join();
}

TEST_F(PreferencesTest, CheckTellsWhatTheHostReads) {
  using minihost::PreferenceCheck;
  struct Case {
    minihost::PreferenceSetting setting;
    PreferenceCheck result;
    const wchar_t* message;  // contained in the message; empty when readable
  };
  const Case cases[] = {
      {{L"jfif", L"num_quality", L" 92.7 ", ""}, PreferenceCheck::Readable, L""},
      {{L"png", L"CREATE_WORLD_FILE", L"off", ""}, PreferenceCheck::Readable, L""},
      {{L"PNG", L"create_prj_file", L"1", ""}, PreferenceCheck::Readable, L""},
      {{L"jpeg", L"num_quality", L"90", ""},
       PreferenceCheck::UnknownCategory,
       L"no preference category \"jpeg\"; it knows jfif and PNG."},
      {{L"jfif", L"num_qualty", L"90", ""},
       PreferenceCheck::UnknownKey,
       L"no preference jfif:num_qualty; it reads num_quality, create_world_file and create_prj_file."},
      {{L"PNG", L"create_world_file", L"maybe", ""},
       PreferenceCheck::Unreadable,
       L"The preference PNG:create_world_file is \"maybe\", which is not true or false."},
      {{L"jfif", L"num_quality", L"high", ""},
       PreferenceCheck::Unreadable,
       L"The preference jfif:num_quality is \"high\", which is not a number."},
  };
  for (const Case& c : cases) {
    std::wstring message;
    EXPECT_EQ(minihost::CheckPreference(c.setting, message), c.result) << minihost::ToUtf8(c.setting.key);
    EXPECT_NE(message.find(c.message), std::wstring::npos) << minihost::ToUtf8(message);
    if (c.result == PreferenceCheck::Readable) {
      EXPECT_EQ(message, L"");
    }
  }
  // The check and the query read a value alike, with the same message.
  minihost::SetPreference(L"PNG", L"create_world_file", L"maybe");
  TerrException scope("t", "t");
  tpmg_GetBooleanPreference(L"PNG", L"create_world_file", 1, scope.ErrorReportHandle());
  EXPECT_EQ(minihost::ErrorReportMessage(scope.CurrentErrorReport()),
            L"The preference PNG:create_world_file is \"maybe\", which is not true or false.");
}

TEST_F(PreferencesTest, ReadingAFileStoresNothingAndKeepsTheUsersSpelling) {
  const std::string path = dir_.File("prefs.ini");
  std::ofstream(path) << "[Jfif]\nNum_Quality = 70\n\n[PNG]\ncreate_world_file=no\n";
  std::vector<minihost::PreferenceSetting> settings;
  std::string message;
  ASSERT_TRUE(minihost::ReadPreferenceFile(path, settings, message)) << message;
  ASSERT_EQ(settings.size(), 2u);
  EXPECT_EQ(settings[0].category, L"Jfif");
  EXPECT_EQ(settings[0].key, L"Num_Quality");
  EXPECT_EQ(settings[0].value, L"70");
  EXPECT_EQ(settings[0].where, path + ":2");
  EXPECT_EQ(settings[1].where, path + ":5");
  bool failed = false;
  EXPECT_DOUBLE_EQ(Number(L"num_quality", 87, failed), 87);
}

}  // namespace

// A save's own preferences win over the store on its thread alone, and end with it.
TEST_F(PreferencesTest, ScopedPreferencesHoldOnTheirThreadOnly) {
  minihost::SetPreference(L"PNG", L"create_world_file", L"true");
  bool failed = false;
  {
    minihost::ScopedPreferences scoped(
        {{L"png", L"CREATE_WORLD_FILE", L"yes", ""}, {L"PNG", L"create_world_file", L"false", ""}});
    EXPECT_EQ(Boolean(L"create_world_file", 1, failed), 0);
    int elsewhere = -1;
    std::thread other([&] { elsewhere = Boolean(L"create_world_file", 0, failed); });
    other.join();
    EXPECT_EQ(elsewhere, 1);
    EXPECT_EQ(Boolean(L"create_prj_file", 1, failed), 1);
  }
  EXPECT_EQ(Boolean(L"create_world_file", 0, failed), 1);
  EXPECT_FALSE(failed);
}
