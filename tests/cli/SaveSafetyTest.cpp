// rasterexport never loses the user's files: the input is never written, a
// failed save leaves every file as it was and says why, a successful one
// leaves exactly its own set.

#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/CliFixture.h"
#include "tests/support/Decode.h"
#include "tests/support/DirectorySnapshot.h"
#include "tests/support/Mounts.h"

namespace {

using clitest::Shell;
using clitest::ShellRun;

std::string Tool() { return std::filesystem::absolute("bin/rasterexport").string(); }

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

using testsupport::Snapshot;

struct Format {
  const char* name;
  const char* extension;
  const char* world;
};

// The case's name, in test names and failure messages.
void PrintTo(const Format& c, std::ostream* out) { *out << c.name; }

const Format kFormats[] = {{"JPEG", "jpg", "jgw"}, {"PNG", "png", "pgw"}};

class SaveSafety : public ::testing::TestWithParam<Format> {
 protected:
  static void SetUpTestSuite() { GDALAllRegister(); }
  void SetUp() override {
    char pattern[] = "/tmp/cli-safety-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    directory = pattern;
  }
  void TearDown() override {
    std::filesystem::permissions(directory, std::filesystem::perms::owner_all);
    std::filesystem::remove_all(directory);
  }
  std::string Path(const std::string& name) const { return directory + "/" + name; }
  std::string Image() const { return std::string("out.") + GetParam().extension; }

  // rasterexport -q [arguments], in the scratch directory.
  ShellRun Export(const std::string& arguments, const std::string& prefix = "") {
    return Shell("cd " + directory + " && " + prefix + Tool() + " -q " + arguments);
  }

  // A three-band GeoTIFF, georeferenced in UTM 33N unless plain.
  std::string MakeTiff(const std::string& name, int width, bool georeferenced = true) {
    const int height = 40;
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    GDALDataset* dataset = driver->Create(Path(name).c_str(), width, height, 3, GDT_Byte, nullptr);
    if (georeferenced) {
      double geoTransform[6] = {500000.0, 10.0, 0.0, 5200000.0, 0.0, -10.0};
      dataset->SetGeoTransform(geoTransform);
      OGRSpatialReference srs;
      srs.importFromEPSG(32633);
      dataset->SetSpatialRef(&srs);
    }
    std::vector<uint8_t> row(width);
    for (int b = 1; b <= 3; ++b) {
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) row[x] = static_cast<uint8_t>((x * 7 + y * 3 * b + 50 * b) & 0xFF);
        EXPECT_EQ(dataset->GetRasterBand(b)->RasterIO(GF_Write, 0, y, width, 1, row.data(), width, 1,
                                                      GDT_Byte, 0, 0),
                  CE_None);
      }
    }
    GDALClose(dataset);
    return name;
  }

  Snapshot Take() const { return testsupport::TakeSnapshot(directory); }
  std::vector<std::string> Names() const { return testsupport::Names(Take()); }

  // The entries of /dev a save to /dev/stdout could make ("stdout.wld", a
  // temporary), with their times.
  static std::map<std::string, std::filesystem::file_time_type> DevEntries() {
    std::map<std::string, std::filesystem::file_time_type> entries;
    for (const auto& entry : std::filesystem::directory_iterator("/dev")) {
      const std::string name = entry.path().filename().string();
      if (name.compare(0, 7, "stdout.") == 0 || name.compare(0, 2, ".~") == 0)
        entries[name] = std::filesystem::last_write_time(entry.path());
    }
    return entries;
  }

  std::string directory;
};

std::string FormatName(const ::testing::TestParamInfo<Format>& info) { return info.param.name; }

// The output set holds the input, the same file through a hard or a symbolic
// link, or the archive or file a GDAL virtual path reads the input from
// (chained too): refused before anything is written, naming both.
TEST_P(SaveSafety, TheInputIsNeverWritten) {
  MakeTiff("in.tif", 60);
  const std::string extension = GetParam().extension;
  const std::string own = "own." + extension;
  ASSERT_EQ(Export("in.tif " + own).status, 0);
  const ShellRun archives = Shell("cd " + directory +
                                  " && zip -q z.zip in.tif && gzip -kq in.tif && tar cf t.tar in.tif z.zip"
                                  " && tar czf t.tar.gz in.tif && cp in.tif n.tif && gzip -q n.tif");
  ASSERT_EQ(archives.status, 0) << archives.output;  // before in.tif has a second link
  ASSERT_EQ(::link(Path("in.tif").c_str(), Path("hard." + extension).c_str()), 0);
  ASSERT_EQ(::symlink("in.tif", Path("soft." + extension).c_str()), 0);
  const Snapshot before = Take();
  const struct {
    std::string input, output, held;  // held: the input file the output set would replace
  } cases[] = {{own, own, own},
               {"in.tif", "hard." + extension, "in.tif"},
               {"in.tif", "soft." + extension, "in.tif"},
               {own, "../" + directory.substr(directory.rfind('/') + 1) + "/" + own, own},
               {"/vsizip/z.zip/in.tif", "z.zip", "z.zip"},
               {"/vsizip/{z.zip}/in.tif", "z.zip", "z.zip"},
               {"/vsigzip/in.tif.gz", "in.tif.gz", "in.tif.gz"},
               {"/vsitar/t.tar/in.tif", "t.tar", "t.tar"},
               {"/vsisubfile/0," + Path("in.tif"), "in.tif", "in.tif"},
               {"/vsizip//vsitar/t.tar/z.zip/in.tif", "t.tar", "t.tar"},
               {"/vsitar//vsigzip/t.tar.gz/in.tif", "t.tar.gz", "t.tar.gz"},
               {"/vsigzip/" + Path("n.tif.gz"), "n.tif.gz", "n.tif.gz"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input + " -> " + c.output);
    const ShellRun run = Export("-of " + std::string(GetParam().name) + " " + c.input + " " + c.output);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(c.output), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(c.held), std::string::npos) << run.output;
    EXPECT_TRUE(Take() == before);
  }
  // Saved under names of their own, the virtual inputs are exported as usual.
  for (size_t i = 4; i < sizeof cases / sizeof cases[0]; ++i) {
    SCOPED_TRACE(cases[i].input);
    const std::string output = "virtual" + std::to_string(i) + "." + extension;
    const ShellRun run = Export(cases[i].input + " " + output);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(std::filesystem::exists(Path(output)));
  }
  for (const auto& entry : before) {
    if (std::filesystem::is_symlink(Path(entry.first))) continue;  // its target is in.tif
    EXPECT_EQ(testsupport::ReadFileBytes(Path(entry.first)), entry.second) << entry.first;
  }
}

// An output with the name of one of its own side files would be replaced by
// it: refused before anything is written.
TEST_P(SaveSafety, AnOutputNamedAsItsOwnSideFileIsRefused) {
  MakeTiff("in.tif", 60);
  std::FILE* older = std::fopen(Path("x.prj").c_str(), "w");
  std::fputs("an older .prj", older);
  std::fclose(older);
  const Snapshot before = Take();
  for (const char* output : {"x.prj", "x.www"}) {
    SCOPED_TRACE(output);
    const ShellRun run = Export("-of " + std::string(GetParam().name) + " in.tif " + output);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(std::string("Cannot save as ") + output), std::string::npos) << run.output;
    EXPECT_TRUE(Take() == before);
  }
}

// A batch input that is a side file of another input's output (p.tif and the
// GeoTIFF p.jpg.msk saved as JPEG into their own directory) is neither
// replaced nor removed as stale: the save that would do so is refused.
TEST_P(SaveSafety, ABatchNeverReplacesOrRemovesAnotherInput) {
  MakeTiff("p.tif", 60);
  const std::string sideInput = "p." + std::string(GetParam().extension) + ".msk";
  MakeTiff(sideInput, 50);
  const std::vector<uint8_t> side = testsupport::ReadFileBytes(Path(sideInput));
  const ShellRun run = Export("-of " + std::string(GetParam().name) + " p.tif " + sideInput + " .");
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("it is the input file " + sideInput), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("1 saved, 1 failed"), std::string::npos) << run.output;
  EXPECT_EQ(testsupport::ReadFileBytes(Path(sideInput)), side);
  EXPECT_FALSE(std::filesystem::exists(Path("p." + std::string(GetParam().extension))));
}

// Every failure names the file and the system's reason and leaves the
// directory as it was.
TEST_P(SaveSafety, FailuresNameThePathAndTheReason) {
  MakeTiff("in.tif", 60);
  ASSERT_EQ(Export("in.tif " + Image()).status, 0);
  // A directory as OUTPUT asks for a batch into it; a directory where a side
  // file of the save goes is refused.
  ASSERT_EQ(::mkdir(Path("dir." + std::string(GetParam().extension) + ".aux.xml").c_str(), 0755), 0);
  std::FILE* plain = std::fopen(Path("plain").c_str(), "w");
  std::fclose(plain);
  ASSERT_EQ(::chmod(Path(Image()).c_str(), 0444), 0);
  const std::string longName = std::string(250, 'n') + "." + GetParam().extension;
  const struct {
    std::string output, prefix, reason;
  } cases[] = {
      {"missing/" + Image(), "", "No such file or directory"},
      {"plain/" + Image(), "", "Not a directory"},
      {"dir." + std::string(GetParam().extension), "", "Is a directory"},
      {Image(), "", "Permission denied"},
      {"big." + std::string(GetParam().extension), "ulimit -f 1; ", "File too large"},
      {longName, "", "File name too long"},
  };
  const Snapshot before = Take();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    const ShellRun run = Export("-of " + std::string(GetParam().name) + " in.tif " + c.output, c.prefix);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("ERROR: "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(c.reason), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(c.output.substr(0, 40)), std::string::npos) << run.output;
    EXPECT_TRUE(Take() == before);
  }
  // The module's warning names the format it wrote; libpng prints nothing of its own.
  const ShellRun full = Export("-of " + std::string(GetParam().name) + " in.tif /dev/full");
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.output.rfind(
                "WARNING: Could not write the " + std::string(GetParam().name) + " file /dev/full: ", 0),
            0u)
      << full.output;
  EXPECT_NE(full.output.find("\nERROR: Cannot write /dev/full: No space left on device\n"), std::string::npos)
      << full.output;
  EXPECT_EQ(std::count(full.output.begin(), full.output.end(), '\n'), 2) << full.output;
}

// A mask file that cannot be written is named as the user's file (never the
// temporary it was written under), with the system's reason.
// Only a JPEG has one: a PNG carries its mask as alpha.
class JpegSaveSafety : public SaveSafety {};

TEST_P(JpegSaveSafety, AFailedMaskFileIsNamedWithTheSystemsReason) {
  MakeTiff("in.tif", 60);
  ASSERT_EQ(Export("in.tif out.jpg").status, 0);
  // Flat colours make a small JPEG; a random alpha a mask file of some 26 KB.
  GDALDataset* dataset = GetGDALDriverManager()->GetDriverByName("GTiff")->Create(
      Path("alpha.tif").c_str(), 400, 400, 4, GDT_Byte, nullptr);
  std::vector<uint8_t> plane(400 * 400, 100);
  for (int b = 1; b <= 3; ++b)
    ASSERT_EQ(
        dataset->GetRasterBand(b)->RasterIO(GF_Write, 0, 0, 400, 400, plane.data(), 400, 400, GDT_Byte, 0, 0),
        CE_None);
  std::mt19937 random(7);
  for (uint8_t& alpha : plane) alpha = random() & 1 ? 255 : 0;
  dataset->GetRasterBand(4)->SetColorInterpretation(GCI_AlphaBand);
  ASSERT_EQ(
      dataset->GetRasterBand(4)->RasterIO(GF_Write, 0, 0, 400, 400, plane.data(), 400, 400, GDT_Byte, 0, 0),
      CE_None);
  GDALClose(dataset);
  const Snapshot before = Take();
  const ShellRun run = Export("alpha.tif out.jpg", "ulimit -f 20; ");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "ERROR: Cannot write the mask file out.jpg.msk: File too large.\n");
  EXPECT_TRUE(Take() == before);
}

// Resource faults end the save they hit with its file and the reason, leave
// the older set byte-identical and no temporary, and the batch goes on with
// a clean state. Helper threads that cannot start are done without: the
// files are the same.
TEST_P(SaveSafety, ResourceFaultsEndCleanly) {
  const std::string format = std::string("-of ") + GetParam().name + " ";
  const std::string ext = GetParam().extension;
  // Its image takes more than 32 KB; a JPEG strip's band and a PNG row more than 400 KB.
  MakeTiff("big.tif", ext == "jpg" ? 20000 : 120000);
  MakeTiff("a.tif", 60);
  MakeTiff("b.tif", 70, false);
  // A compressed GeoTIFF, which GDAL decodes on a thread per processor.
  GDALDataset* plain = static_cast<GDALDataset*>(GDALOpen(Path("a.tif").c_str(), GA_ReadOnly));
  const char* const deflate[] = {"COMPRESS=DEFLATE", "TILED=YES", nullptr};
  GDALClose(GetGDALDriverManager()->GetDriverByName("GTiff")->CreateCopy(
      Path("c.tif").c_str(), plain, FALSE, const_cast<char**>(deflate), nullptr, nullptr));
  GDALClose(plain);
  ASSERT_EQ(::mkdir(Path("out").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(Path("expected").c_str(), 0755), 0);
  ASSERT_EQ(Export(format + "a.tif big.tif b.tif c.tif expected").status, 0);
  ASSERT_EQ(Export(format + "a.tif out/big." + ext).status, 0) << "an older set under the big one's name";
  const auto files = [this](const std::string& folder) {
    Snapshot snapshot;
    for (const auto& entry : std::filesystem::directory_iterator(Path(folder)))
      snapshot[entry.path().filename().string()] = testsupport::ReadFileBytes(entry.path().string());
    return snapshot;
  };
  const Snapshot expected = files("expected");
  const Snapshot olderBig = files("out");
  // As the small saves and the older set under big's name leave it.
  Snapshot afterFailure = olderBig;
  for (const auto& file : expected) {
    if (file.first.compare(0, 4, "big.") != 0) afterFailure.insert(file);
  }
  const std::string preload =
      std::string("ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD=") + RESOURCE_FAULTS_LIBRARY + " ";
  const struct {
    std::string prefix, jobs, failure;  // failure: a text of the message; empty when every save works
  } cases[] = {
      {preload + "EXPORTFORMATS_THREAD_LIMIT=0 ", "-j 1", ""},
      {preload + "EXPORTFORMATS_THREAD_LIMIT=0 ", "-j 3", ""},
      {preload + "EXPORTFORMATS_THREAD_LIMIT=2 ", "-j 3", ""},
      {preload + "EXPORTFORMATS_THREAD_LIMIT=" + std::to_string(std::thread::hardware_concurrency() + 2) +
           " ",
       "-j 1", ""},
      {"ulimit -f 64; ", "-j 1", "big.tif: ERROR: Cannot write out/big." + ext + ": File too large\n"},
      {"ulimit -f 64; ", "-j 3", "big.tif: ERROR: Cannot write out/big." + ext + ": File too large\n"},
      // The limit passes a small save's buffers (its statistics may read the
      // file back through a 1 MiB buffer) and stops the big save's strips.
      {preload + "EXPORTFORMATS_ALLOCATION_LIMIT=2000000 ", "-j 1", "memory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prefix + c.jobs);
    // AddressSanitizer's allocator serves new and malloc before the preloaded library can refuse them.
    if (kAddressSanitizer && c.prefix.find("ALLOCATION") != std::string::npos) continue;
    std::filesystem::remove_all(Path("out"));
    ASSERT_EQ(::mkdir(Path("out").c_str(), 0755), 0);
    for (const auto& file : olderBig) {
      std::FILE* out = std::fopen(Path("out/" + file.first).c_str(), "wb");
      std::fwrite(file.second.data(), 1, file.second.size(), out);
      std::fclose(out);
    }
    const ShellRun run = Export(c.jobs + " " + format + "big.tif a.tif b.tif c.tif out", c.prefix);
    if (c.failure.empty()) {
      EXPECT_EQ(run.status, 0) << run.output;
      EXPECT_EQ(run.output, "4 saved, 0 failed\n");
      EXPECT_TRUE(files("out") == expected);
    } else {
      EXPECT_EQ(run.status, 1) << run.output;
      EXPECT_NE(run.output.find("big.tif: ERROR: "), std::string::npos) << run.output;
      EXPECT_NE(run.output.find(c.failure), std::string::npos) << run.output;
      EXPECT_EQ(run.output.substr(run.output.size() - std::min<size_t>(run.output.size(), 18)),
                "3 saved, 1 failed\n")
          << run.output;
      EXPECT_TRUE(files("out") == afterFailure);
    }
  }
}

// A save that fails midway (a truncated input, a preference read after the
// image is written, a file-size limit, a commit that cannot replace a file)
// leaves the older set byte-identical.
TEST_P(SaveSafety, AFailedSaveLeavesTheOlderSetByteIdentical) {
  MakeTiff("older.tif", 50);
  MakeTiff("in.tif", 600);
  std::filesystem::copy_file(Path("in.tif"), Path("truncated.tif"));
  std::filesystem::resize_file(Path("truncated.tif"), std::filesystem::file_size(Path("in.tif")) / 2);
  ASSERT_EQ(Export("older.tif " + Image()).status, 0);
  const Snapshot before = Take();
  const std::string category = GetParam().extension == std::string("jpg") ? "jfif" : "PNG";
  // A preference value the host cannot read is a usage error, found before anything is read.
  const struct {
    std::string arguments;
    int status;
  } failures[] = {{"truncated.tif " + Image(), 1},
                  {"--pref " + category + ":create_world_file=maybe in.tif " + Image(), 2},
                  {"--pref " + category + ":create_prj_file=maybe in.tif " + Image(), 2}};
  for (const auto& failure : failures) {
    SCOPED_TRACE(failure.arguments);
    const ShellRun run = Export(failure.arguments);
    EXPECT_EQ(run.status, failure.status) << run.output;
    EXPECT_TRUE(Take() == before);
  }
  const ShellRun limited = Export("in.tif " + Image(), "ulimit -f 2; ");
  EXPECT_EQ(limited.status, 1) << limited.output;
  EXPECT_NE(limited.output.find(Image() + ": File too large"), std::string::npos) << limited.output;
  EXPECT_TRUE(Take() == before);
  // An append-only .aux.xml cannot be replaced: the commit fails at it, after
  // the image and the world file, and undoes those (where chattr can mark it).
  const std::string aux = Path(Image() + ".aux.xml");
  if (Shell("chattr +a " + aux).status == 0) {
    const ShellRun appendOnly = Export("in.tif " + Image());
    Shell("chattr -a " + aux);
    EXPECT_EQ(appendOnly.status, 1) << appendOnly.output;
    EXPECT_NE(appendOnly.output.find(Image() + ".aux.xml: Operation not permitted"), std::string::npos)
        << appendOnly.output;
    EXPECT_TRUE(Take() == before);
  }
}

// Two SIGTERMs while a batch saves on several threads: the process ends by
// the signal, leaving no temporary file and no partial set; the inputs stay.
TEST_P(SaveSafety, SignalsDuringABatchLeaveNoTemporary) {
  MakeTiff("small.tif", 60);
  ASSERT_EQ(Shell("cd " + directory + " && gdal_translate -q -outsize 4000 4000 small.tif big.tif").status,
            0);
  std::string inputs;
  for (int i = 0; i < 12; ++i) {
    const std::string name = "big" + std::to_string(i) + ".tif";
    std::filesystem::copy_file(Path("big.tif"), Path(name));
    inputs += " " + name;
  }
  ASSERT_EQ(::mkdir(Path("out").c_str(), 0755), 0);
  const Snapshot before = Take();
  // The signals follow the first temporary file of the batch.
  const ShellRun run =
      Shell("cd " + directory + " && { " + Tool() + " -q -j 3 -of " + GetParam().name + inputs +
            " out & pid=$!; for i in $(seq 1000); do ls -a out | grep -q '^.~save-' &&"
            " break; sleep 0.005; done; kill -TERM $pid; kill -TERM $pid; wait $pid;"
            " echo status=$?; }");
  EXPECT_NE(run.output.find("status=143"), std::string::npos) << run.output;
  EXPECT_TRUE(Take() == before);
  for (const auto& entry : std::filesystem::directory_iterator(Path("out"))) {
    const std::string name = entry.path().filename().string();
    EXPECT_NE(name.rfind(".~save-", 0), 0u) << name;
  }
}

// Signals a batch's caller left ignored (nohup, trap '' HUP, a script's
// background job for SIGINT) do not end it; a handled SIGINT in many -j 14
// batches never leaves a temporary, however the workers were placed.
TEST_P(SaveSafety, IgnoredSignalsHoldAndHandledOnesLeaveNoTemporary) {
  MakeTiff("small.tif", 60);
  ASSERT_EQ(Shell("cd " + directory + " && gdal_translate -q -outsize 1500 1500 small.tif big.tif").status,
            0);
  std::string inputs;
  for (int i = 0; i < 14; ++i) {
    const std::string name = "big" + std::to_string(i) + ".tif";
    std::filesystem::copy_file(Path("big.tif"), Path(name));
    inputs += " " + name;
  }
  ASSERT_EQ(::mkdir(Path("out").c_str(), 0755), 0);
  const std::string batch = Tool() + " -q -j 14 -of " + GetParam().name + inputs + " out";
  const std::string firstTemporary =
      "for i in $(seq 1000); do ls -a out | grep -q '^.~save-' && break; sleep 0.002; done;";
  const ShellRun ignored =
      Shell("cd " + directory + " && { trap '' HUP; " + batch + " & pid=$!; " + firstTemporary +
            " kill -HUP $pid; kill -INT $pid; wait $pid; echo status=$?; }");
  EXPECT_NE(ignored.output.find("status=0"), std::string::npos) << ignored.output;
  size_t saved = 0;
  for (const auto& entry : std::filesystem::directory_iterator(Path("out")))
    saved += entry.path().extension() == std::string(".") + GetParam().extension ? 1 : 0;
  EXPECT_EQ(saved, 14u);
  std::filesystem::remove_all(Path("out"));
  ASSERT_EQ(::mkdir(Path("out").c_str(), 0755), 0);
  const Snapshot before = Take();
  for (int run = 0; run < 12; ++run) {
    SCOPED_TRACE(run);
    // A shell's background job starts with SIGINT ignored: given back its default action.
    const ShellRun interrupted =
        Shell("cd " + directory + " && { env --default-signal=INT " + batch + " & pid=$!; " + firstTemporary +
              " sleep 0.0" + std::to_string(run % 5) + "; kill -INT $pid; wait $pid; echo status=$?; }");
    EXPECT_NE(interrupted.output.find("status=130"), std::string::npos) << interrupted.output;
    EXPECT_TRUE(Take() == before) << "a file was left";
  }
}

// Onto exFAT (case-folding, no exchange, no hard links), FAT through
// fusefat (no chmod) and bindfs: the input is never replaced through
// another spelling, a batch refuses two names its directory folds into one,
// and older images are replaced with nothing left behind.
TEST_P(SaveSafety, CaseFoldingAndFuseFileSystemsKeepTheirGuarantees) {
  MakeTiff("small.tif", 60);
  ASSERT_EQ(::mkdir(Path("inputs").c_str(), 0755), 0);
  std::filesystem::copy_file(Path("small.tif"), Path("inputs/a.tif"));
  std::filesystem::copy_file(Path("small.tif"), Path("inputs/A.tif"));
  const std::string jpg = GetParam().extension;
  int mounted = 0;
  for (const char* kind : {"exfat", "vfat", "bindfs"}) {
    SCOPED_TRACE(kind);
    testsupport::FuseMount mount(kind);
    if (mount.Path().empty()) {
      std::printf("[ SKIPPED ] %s: %s\n", kind, mount.WhyNot().c_str());
      continue;
    }
    ++mounted;
    const std::string m = mount.Path();
    const std::string image = m + "/Photo." + jpg;
    ASSERT_EQ(Export("small.tif " + image).status, 0) << Export("small.tif " + image).output;
    const ShellRun replaced = Export("-of " + std::string(GetParam().name) + " small.tif " + image);
    EXPECT_EQ(replaced.status, 0) << replaced.output;
    const Snapshot saved = testsupport::TakeSnapshot(m);
    for (const auto& entry : saved) EXPECT_NE(entry.first.rfind(".~", 0), 0u) << entry.first;
    EXPECT_EQ(saved.count("Photo." + jpg), 1u);
    if (std::string(kind) == "bindfs") continue;
    std::string other = "photo." + jpg;
    const ShellRun itself = Export(image + " " + m + "/" + other);
    EXPECT_EQ(itself.status, 1) << itself.output;
    EXPECT_NE(itself.output.find("is the input file"), std::string::npos) << itself.output;
    EXPECT_TRUE(testsupport::TakeSnapshot(m) == saved);
    ASSERT_EQ(::mkdir((m + "/out").c_str(), 0755), 0);
    const ShellRun batch =
        Export("-of " + std::string(GetParam().name) + " inputs/a.tif inputs/A.tif " + m + "/out");
    EXPECT_EQ(batch.status, 2) << batch.output;
    EXPECT_NE(batch.output.find("ignores case"), std::string::npos) << batch.output;
    EXPECT_TRUE(testsupport::TakeSnapshot(m + "/out").empty());
  }
  if (mounted == 0) GTEST_SKIP() << "no FUSE file system could be mounted (see the lines above)";
}

// A device gets the image alone: no side files beside it.
TEST_P(SaveSafety, ADeviceGetsNoSideFiles) {
  MakeTiff("in.tif", 60);
  const ShellRun run = Export("-of " + std::string(GetParam().name) + " in.tif /dev/null");
  EXPECT_EQ(run.status, 0) << run.output;
  for (const char* side : {"/dev/null.wld", "/dev/null.prj", "/dev/null.aux.xml", "/dev/nul.prj"})
    EXPECT_FALSE(std::filesystem::exists(side)) << side;
}

// /dev/stdout, /dev/fd/N, /proc/self/fd/N and /vsistdout/ are written through
// the open descriptor: appended where it appends, between what the shell
// writes before and after, never truncated or replaced; no side files, and
// nothing is created under /dev or /proc.
TEST_P(SaveSafety, AStreamIsWrittenThroughItsDescriptor) {
  MakeTiff("in.tif", 60);
  const std::string format = std::string("-of ") + GetParam().name + " in.tif ";
  ASSERT_EQ(Export(format + "ref." + GetParam().extension).status, 0);
  const std::vector<uint8_t> image =
      testsupport::ReadFileBytes(Path(std::string("ref.") + GetParam().extension));
  const testsupport::DecodedImage decoded = GetParam().extension == std::string("jpg")
                                                ? testsupport::DecodeJpeg(image)
                                                : testsupport::DecodePng(image);
  ASSERT_EQ(decoded.error, "");
  ASSERT_EQ(decoded.width, 60);
  const std::string tool = Tool() + " " + format;
  const std::map<std::string, std::filesystem::file_time_type> devBefore = DevEntries();
  const struct {
    std::string command, before, after;
  } cases[] = {
      {"{ echo more; " + tool + "/dev/stdout; echo after; } >> app.log", "old\nmore\n", "after\n"},
      {"{ echo more; " + tool + "/dev/stdout; echo after; } > app.log", "more\n", "after\n"},
      {tool + "/vsistdout/ >> app.log", "old\n", ""},
      {tool + "/dev/fd/5 5>> app.log", "old\n", ""},
      {tool + "/proc/self/fd/1 | cat > app.log", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    std::FILE* log = std::fopen(Path("app.log").c_str(), "w");
    std::fputs("old\n", log);
    std::fclose(log);
    const ShellRun run = Shell("cd " + directory + " && " + c.command);
    EXPECT_EQ(run.status, 0) << run.output;
    std::vector<uint8_t> expected(c.before.begin(), c.before.end());
    expected.insert(expected.end(), image.begin(), image.end());
    expected.insert(expected.end(), c.after.begin(), c.after.end());
    EXPECT_TRUE(testsupport::ReadFileBytes(Path("app.log")) == expected);
    EXPECT_EQ(Names().size(), 6u) << "in.tif, ref and its three side files, app.log";
  }
  EXPECT_TRUE(DevEntries() == devBefore) << "nothing new under /dev";
}

// GDAL virtual paths other than /vsistdout/ and new names under /dev or /proc
// are refused before the input is read, saying what works.
TEST_P(SaveSafety, OutputsThatAreNoFilesAreRefused) {
  MakeTiff("in.tif", 60);
  const Snapshot before = Take();
  const std::string image = std::string("x.") + GetParam().extension;
  const std::string virtualFile =
      ": GDAL virtual files are not written; name a file or a directory, or /vsistdout/ (or /dev/stdout) "
      "for standard output\n";
  const std::string newDeviceName =
      ": no file is created under /dev or /proc; name a device, a FIFO, /dev/stdout or /dev/fd/N there\n";
  const struct {
    std::string output, message;
  } cases[] = {
      {"/vsimem/" + image, "ERROR: Cannot write /vsimem/" + image + virtualFile},
      {"/vsizip/a.zip/" + image, "ERROR: Cannot write /vsizip/a.zip/" + image + virtualFile},
      {"/dev/" + image, "ERROR: Cannot write /dev/" + image + newDeviceName},
      {"/proc/self/" + image, "ERROR: Cannot write /proc/self/" + image + newDeviceName},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    const ShellRun run = Export("-of " + std::string(GetParam().name) + " missing.tif " + c.output);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, c.message) << "refused before missing.tif is opened";
    EXPECT_FALSE(std::filesystem::exists("/dev/" + image));
    EXPECT_TRUE(Take() == before);
  }
  const ShellRun closed = Export("-of " + std::string(GetParam().name) + " in.tif /dev/fd/9");
  EXPECT_EQ(closed.status, 1);
  EXPECT_NE(closed.output.find("ERROR: Cannot write /dev/fd/9: Bad file descriptor"), std::string::npos)
      << closed.output;
  EXPECT_TRUE(Take() == before);
}

// An ungeoreferenced export under a name used before: the older world file
// and .prj go, the .aux.xml is the new one. A .prj that another dataset of
// the stem may own stays.
TEST_P(SaveSafety, StaleSideFilesAreRemoved) {
  MakeTiff("in.tif", 60);
  MakeTiff("plain.tif", 70, false);
  ASSERT_EQ(Export("in.tif " + Image()).status, 0);
  ASSERT_EQ(Names(), (std::vector<std::string>{"in.tif", "out." + std::string(GetParam().world), Image(),
                                               Image() + ".aux.xml", "out.prj", "plain.tif"}));
  ASSERT_EQ(Export("plain.tif " + Image()).status, 0);
  EXPECT_EQ(Names(), (std::vector<std::string>{"in.tif", Image(), Image() + ".aux.xml", "plain.tif"}));
  GDALDataset* dataset = static_cast<GDALDataset*>(GDALOpen(Path(Image()).c_str(), GA_ReadOnly));
  ASSERT_NE(dataset, nullptr);
  double transform[6];
  EXPECT_NE(dataset->GetGeoTransform(transform), CE_None) << "no georeferencing is left";
  EXPECT_EQ(dataset->GetRasterXSize(), 70);
  GDALClose(dataset);

  // A stale mask that is a link goes as a link: GDAL applies no mask to the
  // new image, and the file it pointed to stays.
  MakeTiff("old-mask.tif", 70, false);
  const std::vector<uint8_t> oldMask = testsupport::ReadFileBytes(Path("old-mask.tif"));
  ASSERT_EQ(::symlink("old-mask.tif", Path(Image() + ".msk").c_str()), 0);
  ASSERT_EQ(Export("plain.tif " + Image()).status, 0);
  EXPECT_FALSE(std::filesystem::is_symlink(Path(Image() + ".msk")));
  EXPECT_EQ(testsupport::ReadFileBytes(Path("old-mask.tif")), oldMask);
  dataset = static_cast<GDALDataset*>(GDALOpen(Path(Image()).c_str(), GA_ReadOnly));
  ASSERT_NE(dataset, nullptr);
  EXPECT_EQ(dataset->GetRasterBand(1)->GetMaskFlags() & GMF_PER_DATASET,
            GetParam().extension == std::string("jpg") ? 0 : GMF_PER_DATASET);
  GDALClose(dataset);

  const std::string other = GetParam().extension == std::string("jpg") ? "out.png" : "out.jpg";

  ASSERT_EQ(Export("in.tif " + other).status, 0);
  ASSERT_EQ(Export("in.tif " + Image()).status, 0);
  ASSERT_EQ(Export("plain.tif " + Image()).status, 0);
  EXPECT_TRUE(std::filesystem::exists(Path("out.prj"))) << other << " may own it";
}

INSTANTIATE_TEST_SUITE_P(Formats, SaveSafety, ::testing::ValuesIn(kFormats), FormatName);
INSTANTIATE_TEST_SUITE_P(Formats, JpegSaveSafety, ::testing::Values(kFormats[0]), FormatName);

}  // namespace
