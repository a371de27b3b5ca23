// Batches: INPUT... DIRECTORY, several saves at a time in one process.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/CliFixture.h"
#include "tests/support/Decode.h"

namespace {

using clitest::ToolRun;

class Batch : public clitest::CliTest {
 protected:
  // Inputs that differ in size and bands, named tile<i>.tif.
  std::vector<std::string> MakeInputs(int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
      names.push_back("tile" + std::to_string(i) + ".tif");
      MakeTiff(names.back(), 20 + 17 * i, 15 + 9 * i, i % 2 == 0 ? 3 : 1, GDT_Byte);
    }
    return names;
  }
  std::string MakeDirectory(const std::string& name) {
    std::filesystem::create_directory(Path(name));
    return Path(name);
  }
  static std::string Joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += word + " ";
    return text;
  }
  // The last progress line written into a file (one line per file done).
  static std::string LastProgress(const std::string& out) {
    return out.substr(out.find_last_of('\n', out.size() - 2) + 1);
  }
};

TEST_F(Batch, OneBadInputOfFiveFailsAloneAndIsNamed) {
  std::vector<std::string> inputs = MakeInputs(5);
  inputs[2] = "deep.tif";
  MakeTiff(inputs[2], 30, 20, 1, GDT_UInt16);
  const std::string out = MakeDirectory("out");
  const ToolRun run = Run("-of PNG " + Joined(inputs) + "out");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(
      run.err,
      "deep.tif: ERROR: Make sure that input or output image data type must be unsigned 8 bit.\n"
      "deep.tif: hint: found 1 band of type UInt16; -ot Byte -scale converts the pixels to unsigned 8 bit\n"
      "4 saved, 1 failed\n");
  EXPECT_EQ(LastProgress(run.out), "5/5 files, 100%\n");

  // The others are what single saves of them write.
  const std::string single = MakeDirectory("single");
  std::vector<std::string> expected;
  for (const std::string& input : inputs) {
    if (input == "deep.tif") continue;
    const std::string stem = input.substr(0, input.size() - 4);
    ASSERT_EQ(Run("-q " + input + " single/" + stem + ".png").status, 0);
  }
  EXPECT_TRUE(Files(out) == Files(single));
  EXPECT_EQ(Files(out).size(), 16u) << "image, world file, projection file and .aux.xml of each";
}

TEST_F(Batch, OneSaveOrEightAtATimeWriteTheSameFiles) {
  const std::vector<std::string> inputs = MakeInputs(9);
  MakeDirectory("one");
  MakeDirectory("eight");
  const ToolRun serial = Run("-q -j 1 -of JPEG --quality 70 " + Joined(inputs) + "one");
  ASSERT_EQ(serial.status, 0) << serial.err;
  EXPECT_EQ(serial.err, "9 saved, 0 failed\n");
  EXPECT_EQ(serial.out, "") << "-q draws no progress line";
  // This run also varies the format's spelling and the directory's trailing slash; neither may
  // change the files.
  const ToolRun parallel = Run("-j 8 -of jpg --quality 70 " + Joined(inputs) + "eight/");
  ASSERT_EQ(parallel.status, 0) << parallel.err;
  EXPECT_EQ(LastProgress(parallel.out), "9/9 files, 100%\n");
  const auto files = Files(Path("one"));
  EXPECT_EQ(files.size(), 36u);
  EXPECT_TRUE(files == Files(Path("eight")));
}

// Into a file or a pipe, progress is a log: one line per file done, never
// redrawn with a carriage return.
TEST_F(Batch, ProgressIntoAFileIsOneLinePerFile) {
  const std::vector<std::string> inputs = MakeInputs(4);
  MakeDirectory("out");
  const ToolRun run = Run("-j 2 -of PNG " + Joined(inputs) + "out");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.find('\r'), std::string::npos) << run.out;
  std::istringstream lines(run.out);
  std::string line;
  int count = 0, lastPercent = -1;
  while (std::getline(lines, line)) {
    int done = -1, total = -1, percent = -1;
    ASSERT_EQ(std::sscanf(line.c_str(), "%d/%d files, %d%%", &done, &total, &percent), 3) << line;
    EXPECT_EQ(done, ++count) << run.out;
    EXPECT_EQ(total, 4);
    EXPECT_GE(percent, lastPercent) << run.out;
    lastPercent = percent;
  }
  EXPECT_EQ(count, 4) << run.out;
  EXPECT_EQ(lastPercent, 100);
  EXPECT_EQ(run.out.back(), '\n');
}

// A batch ended by a signal: the saves done stay, the one running is
// discarded, and the run says so in one line after closing the progress. The
// signal is SIGTERM: a script's background job ignores SIGINT, and the batch
// leaves an ignored signal ignored.
TEST_F(Batch, AnInterruptedBatchSaysWhatWasSaved) {
  std::vector<std::string> inputs;
  for (int i = 0; i < 6; ++i) {
    inputs.push_back("big" + std::to_string(i) + ".tif");
    MakeTiff(inputs.back(), 3000, 2000, 3, GDT_Byte);
  }
  MakeDirectory("out");
  static const std::string tool = std::filesystem::absolute("bin/rasterexport").string();
  // Ended once the first file's progress line is written (within 30 s): its
  // file is saved by then.
  const std::string script = "cd '" + dir_.Path() + "' && { '" + tool + "' -j 1 -of PNG " + Joined(inputs) +
                             "out >progress 2>messages & pid=$!; n=0; "
                             "while [ ! -s progress ] && [ $n -lt 3000 ]; do sleep 0.01; "
                             "n=$((n+1)); done; kill -TERM $pid; wait $pid; echo $? >status; }";
  ASSERT_EQ(std::system(script.c_str()), 0);
  const std::vector<uint8_t> status = testsupport::ReadFileBytes(Path("status"));
  EXPECT_EQ(std::string(status.begin(), status.end()), "143\n") << "ended by SIGTERM";
  const std::vector<uint8_t> progressBytes = testsupport::ReadFileBytes(Path("progress"));
  const std::string progress(progressBytes.begin(), progressBytes.end());
  const std::vector<uint8_t> messageBytes = testsupport::ReadFileBytes(Path("messages"));
  const std::string messages(messageBytes.begin(), messageBytes.end());
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), '\n') << progress;
  int saved = -1, discarded = -1, notStarted = -1;
  ASSERT_EQ(std::sscanf(messages.c_str(), "interrupted: %d saved, %d discarded, %d not started\n", &saved,
                        &discarded, &notStarted),
            3)
      << messages;
  EXPECT_GE(saved, 1);
  EXPECT_EQ(saved + discarded + notStarted, 6) << messages;
  int pngs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(Path("out"))) {
    pngs += entry.path().extension() == ".png";
    EXPECT_NE(entry.path().filename().string().rfind(".~save", 0), 0u) << "no temporary is left";
  }
  EXPECT_EQ(pngs, saved);
}

TEST_F(Batch, AnExistingDirectoryMakesABatchOfOne) {
  MakeTiff("only.tif", 12, 9, 1, GDT_Byte);
  MakeDirectory("out");
  const ToolRun run = Run("-q -of PNG only.tif out");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(testsupport::FileExists(Path("out/only.png")));
  EXPECT_EQ(run.err, "1 saved, 0 failed\n");
}

// Names are the user's bytes, UTF-8 or not: two Latin-1 names that differ in
// one byte give two outputs in a batch, a single save writes the names given,
// and only messages escape them.
TEST_F(Batch, NamesAreTheBytesTheUserGave) {
  MakeTiff("caf\xe9.tif", 21, 9, 3, GDT_Byte);
  MakeTiff("caf\xe8.tif", 13, 9, 1, GDT_Byte);
  MakeDirectory("out");
  const ToolRun batch = Run("-q -of PNG 'caf\xe9.tif' 'caf\xe8.tif' out");
  ASSERT_EQ(batch.status, 0) << batch.err;
  EXPECT_EQ(batch.err, "2 saved, 0 failed\n");
  std::vector<std::string> names;
  for (const auto& file : Files(Path("out"))) names.push_back(file.first);
  EXPECT_EQ(names,
            (std::vector<std::string>{"caf\xe8.pgw", "caf\xe8.png", "caf\xe8.png.aux.xml", "caf\xe8.prj",
                                      "caf\xe9.pgw", "caf\xe9.png", "caf\xe9.png.aux.xml", "caf\xe9.prj"}));
  EXPECT_EQ(testsupport::DecodePng(testsupport::ReadFileBytes(Path("out/caf\xe9.png"))).width, 21);
  EXPECT_EQ(testsupport::DecodePng(testsupport::ReadFileBytes(Path("out/caf\xe8.png"))).width, 13);

  MakeDirectory("single");
  const ToolRun single = Run("-q 'caf\xe9.tif' 'single/d\xfcnn.jpg'");
  ASSERT_EQ(single.status, 0) << single.err;
  names.clear();
  for (const auto& file : Files(Path("single"))) names.push_back(file.first);
  EXPECT_EQ(names,
            (std::vector<std::string>{"d\xfcnn.jgw", "d\xfcnn.jpg", "d\xfcnn.jpg.aux.xml", "d\xfcnn.prj"}));
  GDALDataset* dataset = static_cast<GDALDataset*>(GDALOpen(Path("single/d\xfcnn.jpg").c_str(), GA_ReadOnly));
  ASSERT_NE(dataset, nullptr);
  EXPECT_STREQ(dataset->GetRasterBand(3)->GetDescription(), "band 3") << "its .aux.xml is found";
  GDALClose(dataset);

  const ToolRun missing = Run("-q 'caf\xe9.tif' 'no\xff/x.png'");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "ERROR: Cannot write no\\xFF/x.png: No such file or directory\n");
}

TEST_F(Batch, TwoInputsOfOneStemAreRefusedBeforeAnyWork) {
  MakeDirectory("a");
  MakeDirectory("b");
  MakeTiff("a/x.tif", 12, 9, 1, GDT_Byte);
  MakeTiff("b/x.tif", 12, 9, 1, GDT_Byte);
  MakeTiff("first.tif", 12, 9, 1, GDT_Byte);
  MakeDirectory("out");
  // first.tif clashes with nothing, so the empty output directory below shows that the names are
  // compared before the first save.
  const ToolRun run = Run("-of JPEG first.tif a/x.tif b/x.tif out");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err,
            "rasterexport: 'a/x.tif' and 'b/x.tif' would both be saved as 'out/x.jpg' (see --help)\n");
  EXPECT_TRUE(Files(Path("out")).empty());
}

// An input named twice, the same or through another path or a link, is a
// usage error that names it, before any work.
TEST_F(Batch, AnInputNamedTwiceIsAUsageError) {
  MakeTiff("t0.tif", 12, 9, 1, GDT_Byte);
  ASSERT_EQ(::symlink("t0.tif", Path("link.tif").c_str()), 0);
  MakeDirectory("out");
  const struct {
    const char* inputs;
    const char* message;
  } cases[] = {
      {"t0.tif t0.tif", "rasterexport: 't0.tif' is named twice (see --help)\n"},
      {"t0.tif ./t0.tif",
       "rasterexport: 't0.tif' and './t0.tif' would both be saved as 'out/t0.jpg' (see --help)\n"},
      {"t0.tif link.tif", "rasterexport: 't0.tif' and 'link.tif' name the same input (see --help)\n"},
  };
  for (const auto& c : cases) {
    const ToolRun run = Run(std::string("-of JPEG ") + c.inputs + " out");
    EXPECT_EQ(run.status, 2) << c.inputs;
    EXPECT_EQ(run.err, c.message);
    EXPECT_TRUE(Files(Path("out")).empty());
  }
}

}  // namespace
