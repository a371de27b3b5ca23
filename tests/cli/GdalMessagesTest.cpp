// GDAL's warnings while an input is opened, translated or read reach the user
// once each as WARNING: lines, the ones gdal_translate prints for the same
// command; its debug messages only with --debug.

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "tests/cli/CliFixture.h"
#include "tests/support/Decode.h"

namespace {

// The lines of text; GDAL's "Warning N: X" lines as "WARNING: X".
std::multiset<std::string> Lines(const std::string& text, bool fromGdal) {
  // A multiset drops the order of the lines but keeps repeats, so a warning printed twice differs
  // from one printed once.
  std::multiset<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // "Warning 1: X" is cut after its first ": ", so a colon and space inside X survive.
    if (fromGdal && line.rfind("Warning ", 0) == 0) line = "WARNING: " + line.substr(line.find(": ") + 2);
    lines.insert(line);
  }
  return lines;
}

class GdalMessages : public clitest::CliTest {
 protected:
  void SetUp() override {
    MakeTiff("in.tif", 61, 47, 3, GDT_Byte);
    // A JPEG cut short: GDAL warns while it reads it.
    ASSERT_EQ(Run("-q in.tif whole.jpg").status, 0);
    const std::vector<uint8_t> whole = testsupport::ReadFileBytes(Path("whole.jpg"));
    // The temporary stream is closed at the end of the statement, so the cut file is written out
    // before a test reads it.
    std::ofstream(Path("cut.jpg"), std::ios::binary).write(reinterpret_cast<const char*>(whole.data()), 1200);
  }
};

TEST_F(GdalMessages, WarningsAreGdalTranslatesOnceEach) {
  struct Case {
    const char* name;
    const char* arguments;  // INPUT and options, before the output
  };
  const Case cases[] = {
      {"window wholly outside", "-srcwin 600 600 10 10 in.tif"},
      {"window partly outside", "-srcwin 50 40 20 20 in.tif"},
      {"unknown open option", "-oo NO_SUCH_OPTION=1 in.tif"},
      {"reading a cut JPEG", "cut.jpg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Inside the braces 2>&1 comes before >/dev/null, so standard error goes to the pipe and
    // standard output is dropped. Without the braces the 2>&1 that Shell adds would act last and
    // send the errors to /dev/null as well.
    const clitest::ShellRun gdal = clitest::Shell("{ cd '" + dir_.Path() + "' && gdal_translate " +
                                                  c.arguments + " gdal.png 2>&1 >/dev/null; }");
    ASSERT_EQ(gdal.status, 0) << gdal.output;
    // Without a reference warning the comparison below could pass on two empty sets.
    ASSERT_NE(gdal.output, "") << "gdal_translate warns";
    const clitest::ToolRun run = Run(std::string("-q ") + c.arguments + " out.png");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::multiset<std::string> gdalLines = Lines(gdal.output, true);
    // GDAL may repeat a line. The set reduces the reference to one of each, while the tool's own
    // lines keep their repeats and so must already be single.
    const std::set<std::string> once(gdalLines.begin(), gdalLines.end());
    EXPECT_EQ(Lines(run.err, false), std::multiset<std::string>(once.begin(), once.end())) << run.err;
  }
}

TEST_F(GdalMessages, InABatchEachInputGetsItsOwnWarningsLabelled) {
  std::filesystem::copy_file(Path("cut.jpg"), Path("cut2.jpg"));
  std::filesystem::create_directory(Path("out"));
  const clitest::ToolRun run = Run("-q -j 1 -of PNG cut.jpg cut2.jpg out");
  ASSERT_EQ(run.status, 0) << run.err;
  const clitest::ShellRun gdal =
      clitest::Shell("{ cd '" + dir_.Path() + "' && gdal_translate cut.jpg gdal.png 2>&1 >/dev/null; }");
  const std::multiset<std::string> gdalLines = Lines(gdal.output, true);
  const std::set<std::string> once(gdalLines.begin(), gdalLines.end());
  ASSERT_FALSE(once.empty());
  std::multiset<std::string> want = {"2 saved, 0 failed"};
  // cut2.jpg is a byte copy of cut.jpg, so one gdal_translate run gives the text for both and the
  // label alone differs.
  for (const std::string& line : once) {
    want.insert("cut.jpg: " + line);
    want.insert("cut2.jpg: " + line);
  }
  EXPECT_EQ(Lines(run.err, false), want) << run.err;
}

TEST_F(GdalMessages, DebugMessagesOnlyWithDebug) {
  const clitest::ToolRun quiet = Run("-q in.tif quiet.png");
  ASSERT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
  const clitest::ToolRun debug = Run("-q --debug on in.tif debug.png");
  ASSERT_EQ(debug.status, 0) << debug.err;
  // A debug line has to arrive in GDAL's own form; the next check makes sure that it is not
  // presented as a warning.
  EXPECT_NE(debug.err.find("GDAL: GDALOpen("), std::string::npos) << debug.err;
  EXPECT_EQ(debug.err.find("WARNING"), std::string::npos) << debug.err;
}

}  // namespace
