// The one rule for what an output names, as both front ends ask it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "OutputCheck.h"
#include "SavePlan.h"
#include "tests/support/TempDir.h"

namespace {

// Runs the option through the same parsing and planning steps as a real call, so the tests use
// plans that can occur. An empty option means none is applied. Failures are recorded with EXPECT,
// since a function with a result cannot use ASSERT.
SavePlan PlanFor(const std::string& format, const std::string& option = "") {
  SaveOptions options;
  options.format = format;
  std::string message;
  if (!option.empty()) {
    EXPECT_TRUE(ApplyCreationOption(option, "-co " + option, options, message)) << message;
  }
  SavePlan plan;
  std::vector<std::string> warnings;
  EXPECT_TRUE(PlanSave(options, "", plan, warnings, message)) << message;
  return plan;
}

TEST(OutputCheck, NamesFilesStreamsDevicesAndRefusals) {
  testsupport::TempDir dir;
  // A real FIFO is needed because its name gives nothing away: only a look at the file system
  // tells it from a plain file.
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("/dev/null", dir.File("link-to-null.jpg").c_str()), 0);
  const std::string stream = "needs a file as OUTPUT, since the JPEG is rewritten once written";
  const struct {
    std::string output, option;
    OutputCheck::Kind kind;
    std::string reason;  // a part of it
    // True when the refusal comes from the plan and not from the name. Both such rows use an
    // output that is accepted without the option, as the rows for /dev/stdout and /dev/null above
    // them show.
    bool byPlan;
  } cases[] = {
      {dir.File("out.jpg"), "", OutputCheck::File, "", false},
      {dir.File("link-to-null.jpg"), "", OutputCheck::File, "", false},  // a link is a name
      {"/dev/shm/out.jpg", "OPTIMIZE=YES", OutputCheck::File, "", false},
      {"/dev/stdout", "", OutputCheck::Stream, "", false},
      {"/vsistdout/", "", OutputCheck::Stream, "", false},
      {"/dev/null", "", OutputCheck::Device, "", false},
      {dir.File("fifo"), "", OutputCheck::Device, "", false},
      {"/dev/out.jpg", "", OutputCheck::Refused, "no file is created under /dev or /proc", false},
      {"/vsimem/out.jpg", "", OutputCheck::Refused, "GDAL virtual files are not written", false},
      {"/dev/stdout", "PROGRESSIVE=YES", OutputCheck::Refused, stream, true},
      {"/dev/null", "OPTIMIZE=YES", OutputCheck::Refused, stream, true},
  };
  // The trace names the output and the option, since all rows share the same three checks and a
  // failure would not tell which one broke.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output + " " + c.option);
    const OutputCheck check = CheckOutput(PlanFor("JPEG", c.option), c.output);
    EXPECT_EQ(check.kind, c.kind);
    EXPECT_NE(check.reason.find(c.reason), std::string::npos) << check.reason;
    EXPECT_EQ(check.byPlan, c.byPlan);
  }
  // A PNG is never rewritten: the option is dropped with a warning, and a stream takes it.
  EXPECT_EQ(CheckOutput(PlanFor("PNG", "OPTIMIZE=YES"), "/dev/stdout").kind, OutputCheck::Stream);
}

TEST(OutputCheck, ListsTheFilesOfTheSetForTheBatchNameCheck) {
  // The world file and the .prj replace the image's extension, while .aux.xml and .msk are
  // appended to it. Two inputs can therefore collide in a side file even when their image names
  // differ. The test asks only that these five are present, so the list may hold more.
  const std::vector<std::string> names = OutputSetNames("dir/a.jpg");
  for (const char* name : {"dir/a.jpg", "dir/a.jgw", "dir/a.prj", "dir/a.jpg.aux.xml", "dir/a.jpg.msk"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
}

}  // namespace
