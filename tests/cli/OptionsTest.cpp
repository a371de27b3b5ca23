// rasterexport's own options: -of names, -co, --, the warnings for names
// nobody defines, preference values the host cannot read, escaped messages.

#include <cpl_conv.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/cli/CliFixture.h"
#include "tests/support/Decode.h"

namespace {

using clitest::ToolRun;

// The fixture gives its tests a three-band in.tif. Commands name files relative to the test's
// directory, while the helpers below reach the same files through Path.
class Options : public clitest::CliTest {
 protected:
  void SetUp() override { input = MakeTiff("in.tif", 37, 23, 3, GDT_Byte); }
  std::vector<uint8_t> Bytes(const std::string& name) const { return testsupport::ReadFileBytes(Path(name)); }
  bool Exists(const std::string& name) const { return testsupport::FileExists(Path(name)); }
  // The stream is a temporary, so the file is flushed and closed at the end of the statement,
  // before a following Run reads it. Binary mode keeps the bytes as given, which the escaping test
  // relies on.
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(Path(name), std::ios::binary) << text;
  }

  std::string input;
};

TEST_F(Options, OfTakesTheFormatsNamesAndKeywordsInAnyCase) {
  ASSERT_EQ(Run("-q in.tif reference.jpg").status, 0);
  ASSERT_EQ(Run("-q in.tif reference.png").status, 0);
  // The output is called out.dat, an extension that names no format, so the result depends on -of
  // alone. Equal bytes show that the names lead to the same writer with the same settings.
  for (const std::string name : {"JPEG", "jpeg", "Jpg", "JFIF", "jfif"}) {
    const ToolRun run = Run("-q -of " + name + " in.tif out.dat");
    ASSERT_EQ(run.status, 0) << name << ": " << run.err;
    EXPECT_TRUE(Bytes("out.dat") == Bytes("reference.jpg")) << name;
  }
  for (const std::string name : {"PNG", "png", "Png"}) {
    ASSERT_EQ(Run("-q -of " + name + " in.tif out.dat").status, 0) << name;
    EXPECT_TRUE(Bytes("out.dat") == Bytes("reference.png")) << name;
  }
}

TEST_F(Options, CoQualityIsTheQualityParameter) {
  ASSERT_EQ(Run("-q --quality 50 in.tif quality.jpg").status, 0);
  ASSERT_EQ(Run("-q in.tif default.jpg").status, 0);
  for (const std::string option : {"-co QUALITY=50", "-co quality=50"}) {
    const ToolRun run = Run("-q " + option + " in.tif co.jpg");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "") << option;
    EXPECT_TRUE(Bytes("co.jpg") == Bytes("quality.jpg")) << option;
  }
  // This guards the comparisons above: if quality 50 gave the same bytes as the default, an
  // ignored option would pass unnoticed.
  EXPECT_FALSE(Bytes("default.jpg") == Bytes("quality.jpg"));
  // The bounds are accepted; the preference, which the module reads unchecked, keeps its range.
  for (const std::string option :
       {"--quality 1", "--quality 100", "-co QUALITY=100", "--pref jfif:num_quality=0"}) {
    const ToolRun run = Run("-q " + option + " in.tif bound.jpg");
    EXPECT_EQ(run.status, 0) << option << ": " << run.err;
  }
}

TEST_F(Options, CoWorldfileSwitchesTheSideFiles) {
  struct Case {
    const char* options;
    bool worldFile, projectionFile;
  };
  // The results follow from three rules. WORLDFILE=NO turns both files off, WORLDFILE=YES turns on
  // the world file alone, and a projection file that is asked for brings its world file along. So
  // NO followed by YES ends with a world file and no projection file, while YES by itself leaves
  // the projection file at its default, which is on.
  const Case cases[] = {
      {"-co WORLDFILE=NO", false, false},
      {"-co worldfile=no", false, false},
      {"-co WORLDFILE=YES", true, true},
      {"--pref jfif:create_world_file=false -co WORLDFILE=YES", true, true},
      {"-co WORLDFILE=NO --pref jfif:create_prj_file=true", true, true},
      {"--pref PNG:create_world_file=false -co WORLDFILE=NO -co WORLDFILE=YES", true, false},
      {"-co PRJFILE=NO", true, false},
      {"-co prjfile=no -co WORLDFILE=YES", true, false},
      // Either order means the same: a projection file comes with its world file.
      {"-co WORLDFILE=NO -co PRJFILE=YES", true, true},
      {"-co PRJFILE=YES -co WORLDFILE=NO", true, true},
      {"-co WORLDFILE=NO -co PRJFILE=NO", false, false},
      {"-co PRJFILE=NO -co WORLDFILE=NO", false, false},
      {"-co PRJFILE=NO -co WORLDFILE=YES", true, false},
  };
  for (const Case& c : cases) {
    for (const std::string extension : {"jpg", "png"}) {
      const std::string world = extension == "jpg" ? "out.jgw" : "out.pgw";
      std::string options = c.options;
      if (extension == "png") {
        // The four letters before the colon are replaced and the colon stays, so
        // "jfif:create_prj_file" becomes "PNG:create_prj_file". The loop ends because the new text
        // no longer contains what is searched for.
        for (size_t at; (at = options.find("jfif:")) != std::string::npos;) options.replace(at, 4, "PNG");
      }
      for (const std::string& name :
           {"out." + extension, world, std::string("out.prj"), "out." + extension + ".aux.xml"}) {
        // Files of the previous case are cleared first; a left-over world file would otherwise
        // pass for one written by this run. Removing a file that does not exist is no error.
        std::filesystem::remove(Path(name));
      }
      const ToolRun run = Run("-q " + options + " in.tif out." + extension);
      ASSERT_EQ(run.status, 0) << options << ": " << run.err;
      EXPECT_EQ(Exists(world), c.worldFile) << options;
      EXPECT_EQ(Exists("out.prj"), c.projectionFile) << options;
      // The .aux.xml does not depend on these switches and has to be there in each case.
      EXPECT_TRUE(Exists("out." + extension + ".aux.xml")) << options;
    }
  }
}

TEST_F(Options, WarnsOfWhatTheSideFileAndQualityPreferencesDo) {
  struct Case {
    const char* options;
    const char* warning;  // empty: none
  };
  // The fractional rows fix where the range ends: 0.5 is warned about and handled like 0, while
  // 100.9 draws no warning. That fits a value cut down to a whole number before it is judged, 0.5
  // to 0 and 100.9 to 100.
  const Case cases[] = {
      {"-co WORLDFILE=NO -co PRJFILE=YES",
       "-co PRJFILE=YES: a projection file comes with its world file; both are written (WORLDFILE=NO alone "
       "leaves out both)"},
      {"--pref jfif:create_world_file=no --pref jfif:create_prj_file=yes",
       "--pref jfif:create_prj_file=yes: a projection file comes with its world file; both are written "
       "(WORLDFILE=NO alone leaves out both)"},
      {"-co WORLDFILE=NO", ""},
      {"--pref jfif:num_quality=0",
       "--pref jfif:num_quality=0: the quality 0 is outside 1 to 100; the unscaled base tables (those of "
       "quality 50) are used"},
      {"--pref jfif:num_quality=-5",
       "--pref jfif:num_quality=-5: the quality -5 is outside 1 to 100; every quantisation step is 1, as at "
       "quality 100"},
      {"--pref jfif:num_quality=500",
       "--pref jfif:num_quality=500: the quality 500 is outside 1 to 100; quality 100 is used"},
      {"--pref jfif:num_quality=0.5",
       "--pref jfif:num_quality=0.5: the quality 0.5 is outside 1 to 100; the unscaled base tables (those of "
       "quality 50) are used"},
      {"--pref jfif:num_quality=100.9", ""},
      {"--pref jfif:num_quality=1", ""},
      {"--quality 90 --pref jfif:num_quality=500", ""},  // the preference is not read
  };
  for (const Case& c : cases) {
    const ToolRun run = Run(std::string("-q ") + c.options + " in.tif out.jpg");
    ASSERT_EQ(run.status, 0) << c.options << ": " << run.err;
    // The whole of standard error is compared, so an additional warning fails the case as surely
    // as a missing one.
    EXPECT_EQ(run.err, *c.warning == '\0' ? std::string() : "WARNING: " + std::string(c.warning) + "\n");
  }
  // The module's mapping stays: 500 writes the bytes of quality 100, 0 those of quality 50.
  ASSERT_EQ(Run("-q --quality 100 in.tif q100.jpg").status, 0);
  ASSERT_EQ(Run("-q --pref jfif:num_quality=500 in.tif p500.jpg").status, 0);
  EXPECT_TRUE(Bytes("q100.jpg") == Bytes("p500.jpg"));
  ASSERT_EQ(Run("-q --quality 50 in.tif q50.jpg").status, 0);
  ASSERT_EQ(Run("-q --pref jfif:num_quality=0 in.tif p0.jpg").status, 0);
  EXPECT_TRUE(Bytes("q50.jpg") == Bytes("p0.jpg"));
}

TEST_F(Options, WorldFileOfAnyExtensionIsOneGdalReads) {
  for (const std::string name : {"x.p", "x.pn"}) {
    ASSERT_EQ(Run("-q -of PNG in.tif " + name).status, 0) << name;
    // With PAM off GDAL does not read the .aux.xml, which holds the georeferencing too.
    // GetGeoTransform then has to get it from the world file, which is what is being tested.
    CPLSetThreadLocalConfigOption("GDAL_PAM_ENABLED", "NO");
    GDALDataset* dataset = GDALDataset::Open(Path(name).c_str(), GDAL_OF_RASTER);
    // The setting belongs to the thread and outlives the test, so it is cleared before the
    // assertion, which may leave the function early.
    CPLSetThreadLocalConfigOption("GDAL_PAM_ENABLED", nullptr);
    ASSERT_NE(dataset, nullptr) << name;
    double transform[6];
    EXPECT_EQ(dataset->GetGeoTransform(transform), CE_None) << name;
    GDALClose(dataset);
  }
  // A world file's extension is usually the first and last letters of the image's extension
  // followed by w, as jpg gives jgw. So pn gives pnw, but p has too few letters and falls back to
  // wld.
  EXPECT_TRUE(Exists("x.wld"));
  EXPECT_TRUE(Exists("x.pnw"));
}

TEST_F(Options, OtherCoKeysAreParameters) {
  // PNG reads BlockWidth for its type only: a number is fine, a text fails the save.
  ToolRun run = Run("-q -co BlockWidth=256 in.tif out.png");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "WARNING: PNG defines no parameter BlockWidth; it has no parameters\n");
  run = Run("-q -co BlockWidth=wide in.tif other.png");
  // Status 1 and not 2: the key is accepted on the command line, and it is the save that fails on
  // the type of the value.
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("ERROR: Wrong type for value provided as parameter: BlockWidth\n"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(Exists("other.png"));
}

TEST_F(Options, IfAndOoOpenTheInput) {
  ASSERT_EQ(Run("-q in.tif plain.png").status, 0);
  // These options affect how the input is opened, or are accepted without changing the result, so
  // the PNG must equal the plain one. With "-if PNG -if GTiff" it is enough that one of the named
  // drivers can read the file.
  for (const std::string options : {"-if GTiff", "-if PNG -if GTiff", "-oo NUM_THREADS=2", "-stats"}) {
    const ToolRun run = Run("-q " + options + " in.tif out.png");
    ASSERT_EQ(run.status, 0) << options << ": " << run.err;
    EXPECT_EQ(run.err, "") << options;
    EXPECT_TRUE(Bytes("out.png") == Bytes("plain.png")) << options;
  }
  // Neither of the named drivers reads TIFF, so opening fails although GDAL itself knows the
  // format. The message adds the drivers that were allowed.
  const ToolRun run = Run("-q -if PNG -if JPEG in.tif other.png");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "ERROR: `in.tif' not recognized as a supported file format. (opened through PNG, JPEG)\n");
  EXPECT_FALSE(Exists("other.png"));
}

TEST_F(Options, DoubleDashEndsTheOptions) {
  const ToolRun run = Run("-q -- in.tif -q.jpg");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Exists("-q.jpg"));
  // There is no such file, so the status tells how the word was taken: 1 means an input that would
  // not open, whereas an unknown option would give 2.
  EXPECT_EQ(Run("-q -- -in.tif out.jpg").status, 1) << "-in.tif is an input after --";
}

TEST_F(Options, NamesNobodyDefinesDrawWarningsAndTheSaveGoesOn) {
  Write("typo.ini", "[jpeg]\nnum_quality=80\n[jfif]\ncreate_worldfile=no\n");
  struct Case {
    const char* options;
    const char* warning;  // "" for none
  };
  // The last row has category and key names in the wrong case and expects silence: they are
  // matched without regard to case.
  const Case cases[] = {
      {"--param Qualty=50", "WARNING: JPEG defines no parameter Qualty; its parameters: Quality\n"},
      {"-co COMPRESS=DEFLATE", "WARNING: JPEG defines no parameter COMPRESS; its parameters: Quality\n"},
      {"--pref png2:num_quality=1",
       "WARNING: --pref png2:num_quality=1: The host has no preference category \"png2\"; it knows jfif and "
       "PNG.\n"},
      {"--pref jfif:num_qualty=1",
       "WARNING: --pref jfif:num_qualty=1: The host reads no preference jfif:num_qualty; it reads "
       "num_quality, "
       "create_world_file and create_prj_file.\n"},
      {"--preferences typo.ini",
       "WARNING: typo.ini:2: The host has no preference category \"jpeg\"; it knows jfif and PNG.\n"
       "WARNING: typo.ini:4: The host reads no preference jfif:create_worldfile; it reads num_quality, "
       "create_world_file and create_prj_file.\n"},
      {"--pref png:CREATE_PRJ_FILE=true --pref JFIF:num_quality=90", ""},
  };
  for (const Case& c : cases) {
    // Removing the earlier output makes the existence check below speak for this run alone.
    std::filesystem::remove(Path("out.jpg"));
    const ToolRun run = Run(std::string("-q ") + c.options + " in.tif out.jpg");
    EXPECT_EQ(run.status, 0) << c.options;
    EXPECT_EQ(run.err, c.warning) << c.options;
    EXPECT_TRUE(Exists("out.jpg")) << c.options;
  }
}

TEST_F(Options, UnreadablePreferenceValueIsAUsageErrorBeforeAnyWork) {
  ASSERT_EQ(Run("-q in.tif out.jpg").status, 0);
  // The snapshot holds a finished save with its side files. It is taken before bad.ini is written,
  // so that file has to be removed again before the final comparison.
  const auto before = Files(dir_.Path());
  Write("bad.ini", "[PNG]\ncreate_prj_file = perhaps\n");
  struct Case {
    const char* options;
    const char* message;
  };
  // The WORLDFILE row shows that the option is carried out as a preference, since the message
  // names jfif:create_world_file. The /dev/zero row would read without end if the size of a
  // preference file had no limit.
  const Case cases[] = {
      {"--pref jfif:create_world_file=maybe",
       "--pref jfif:create_world_file=maybe: The preference jfif:create_world_file is \"maybe\", which is "
       "not "
       "true or false."},
      {"-co WORLDFILE=maybe",
       "-co WORLDFILE=maybe: The preference jfif:create_world_file is \"maybe\", which is not true or "
       "false."},
      {"--pref jfif:num_quality=high",
       "--pref jfif:num_quality=high: The preference jfif:num_quality is \"high\", which is not a number."},
      {"--preferences bad.ini",
       "bad.ini:2: The preference PNG:create_prj_file is \"perhaps\", which is not true or false."},
      {"--preferences /dev/zero",
       "Cannot read the preference file /dev/zero: it holds more than 4 MiB, the most a preference file may "
       "hold"},
  };
  for (const Case& c : cases) {
    const ToolRun run = Run(std::string(c.options) + " in.tif out.jpg");
    EXPECT_EQ(run.status, 2) << c.options;
    EXPECT_EQ(run.out, "") << c.options;
    EXPECT_EQ(run.err, std::string("rasterexport: ") + c.message + " (see --help)\n");
  }
  std::filesystem::remove(Path("bad.ini"));
  EXPECT_TRUE(Files(dir_.Path()) == before) << "the earlier output and its side files are untouched";
}

TEST_F(Options, MessagesEscapeBytesThatAreNotPrintableText) {
  // The line mixes an escape character, a control byte, a byte that is not valid UTF-8 and a
  // proper two-byte UTF-8 letter. The first three are expected as \x sequences and the letter
  // unchanged. A C++ hex escape swallows the hex digits that follow it, so text added after one
  // must not begin with 0-9 or a-f.
  Write("bad.ini", "[jfif]\n\x1b[31mred\x01 \xff caf\xc3\xa9\n");
  ToolRun run = Run("--preferences bad.ini in.tif out.jpg");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err,
            "rasterexport: bad.ini:2: expected key=value, found \"\\x1B[31mred\\x01 \\xFF caf\xc3\xa9\" (see "
            "--help)\n");
  // The file name is put in single quotes so that its control bytes reach the tool as one
  // argument. The checks then look for the escaped form and for the absence of the raw byte.
  run = Run("-q 'no\x02such\x7f.tif' out.jpg");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("no\\x02such\\x7F.tif"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find('\x02'), std::string::npos) << run.err;
}

}  // namespace
