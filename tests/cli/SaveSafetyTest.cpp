// rasterexport never loses the user's files: the input is never written, a
// failed save leaves every file as it was and says why, a successful one
// leaves exactly its own set.

#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "CliFixture.h"
#include "support/Decode.h"

namespace {

using clitest::Shell;
using clitest::ShellRun;

std::string Tool() { return std::filesystem::absolute("bin/rasterexport").string(); }

typedef std::map<std::string, std::vector<uint8_t>> Snapshot;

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

  Snapshot Take() const {
    Snapshot snapshot;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
      const std::string name = entry.path().filename().string();
      snapshot[name] = entry.is_regular_file() && !entry.is_symlink()
                           ? testsupport::ReadFileBytes(entry.path().string())
                           : std::vector<uint8_t>{'<', 'o', 't', 'h', 'e', 'r', '>'};
    }
    return snapshot;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : Take()) names.push_back(entry.first);
    return names;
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
  const ShellRun full = Export("-of " + std::string(GetParam().name) + " in.tif /dev/full");
  EXPECT_EQ(full.status, 1);
  EXPECT_NE(full.output.find("/dev/full: No space left on device"), std::string::npos) << full.output;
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

// A device gets the image alone: no side files beside it.
TEST_P(SaveSafety, ADeviceGetsNoSideFiles) {
  MakeTiff("in.tif", 60);
  const ShellRun run = Export("-of " + std::string(GetParam().name) + " in.tif /dev/null");
  EXPECT_EQ(run.status, 0) << run.output;
  for (const char* side : {"/dev/null.wld", "/dev/null.prj", "/dev/null.aux.xml", "/dev/nul.prj"})
    EXPECT_FALSE(std::filesystem::exists(side)) << side;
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

}  // namespace
