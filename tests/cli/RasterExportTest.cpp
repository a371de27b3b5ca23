// rasterexport on real rasters, with GDAL making the inputs and reading back the outputs.

#include <ogr_spatialref.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/CliFixture.h"
#include "tests/support/Decode.h"

namespace {

using clitest::ToolRun;

// Adds nothing to CliTest but the suite's name; the refusal tests below derive from it.
class RasterExport : public clitest::CliTest {};

TEST_F(RasterExport, JpegAndSideFilesReadBackWithGdal) {
  const std::string input = MakeTiff("in.tif", 45, 30, 3, GDT_Byte);
  const ToolRun run = Run("-q " + input + " " + Path("out.jpg"));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");

  GDALDataset* out = static_cast<GDALDataset*>(GDALOpen(Path("out.jpg").c_str(), GA_ReadOnly));
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->GetRasterXSize(), 45);
  EXPECT_EQ(out->GetRasterYSize(), 30);
  EXPECT_EQ(out->GetRasterCount(), 3);
  double geoTransform[6];
  ASSERT_EQ(out->GetGeoTransform(geoTransform), CE_None);
  // The order is GDAL's: left edge, pixel width, row rotation, top edge, column rotation, pixel
  // height, which is negative because rows run southwards. The right edge of the 45 columns is
  // thus at 500000 + 45 * 10 = 500450, and the bottom of the 30 rows at 5200000 - 30 * 10 =
  // 5199700.
  const double expected[6] = {500000.0, 10.0, 0.0, 5200000.0, 0.0, -10.0};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(geoTransform[i], expected[i], 1e-9) << i;
  OGRSpatialReference reference;
  // EPSG 32633 is WGS 84 / UTM zone 33N. The same object serves to check the reference GDAL
  // reports for the image and the one in the .prj file.
  reference.importFromEPSG(32633);
  ASSERT_NE(out->GetSpatialRef(), nullptr);
  EXPECT_TRUE(out->GetSpatialRef()->IsSame(&reference));
  EXPECT_STREQ(out->GetRasterBand(2)->GetDescription(), "band 2");
  GDALClose(out);

  double worldFile[6];
  // A world file stores the centre of the first pixel, here 500005 and 5199995. GDALReadWorldFile
  // moves that by half a pixel to the corner, so the result can be compared with the same six
  // numbers.
  ASSERT_TRUE(GDALReadWorldFile(Path("out.jpg").c_str(), nullptr, worldFile));
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(worldFile[i], expected[i], 1e-9) << i;
  OGRSpatialReference prj;
  ASSERT_TRUE(testsupport::FileExists(Path("out.prj")));
  const std::vector<uint8_t> bytes = testsupport::ReadFileBytes(Path("out.prj"));
  std::string prjText(bytes.begin(), bytes.end());
  // importFromESRI takes a null-terminated array of modifiable strings. The array points into
  // prjText, which therefore has to live until the call is over; the whole file is passed as one
  // line.
  char* lines[] = {prjText.data(), nullptr};
  ASSERT_EQ(prj.importFromESRI(lines), OGRERR_NONE);
  EXPECT_TRUE(prj.IsSame(&reference)) << prjText;
}

TEST_F(RasterExport, PngOfGreyGeoTiffHasAlphaAndWorldFile) {
  const std::string input = MakeTiff("grey.tif", 17, 9, 1, GDT_Byte);
  const ToolRun run = Run("-q " + input + " " + Path("out.png"));
  ASSERT_EQ(run.status, 0) << run.err;
  const testsupport::DecodedImage image = testsupport::DecodePng(testsupport::ReadFileBytes(Path("out.png")));
  // One grey band gives two channels, since the PNG gets an alpha channel beside it.
  EXPECT_EQ(image.channels, 2);
  EXPECT_EQ(image.width, 17);
  EXPECT_TRUE(testsupport::FileExists(Path("out.pgw")));
  EXPECT_TRUE(testsupport::FileExists(Path("out.png.aux.xml")));
}

// A source the module refuses, with the refusal and the hint that follows it.
struct Refused {
  const char* name;
  // Zero bands is a special value: MakeSource then writes a dataset of three differently typed
  // bands, and the type field is not used.
  int width, height, bands;
  GDALDataType type;
  bool palette;
  // A space-separated list that is searched as text for "jpg" and "png".
  const char* extensions;  // the outputs that refuse it
  const char* message;
  const char* hint;
};

// The case's name, in test names and failure messages.
void PrintTo(const Refused& c, std::ostream* out) { *out << c.name; }

class RasterExportRefusal : public RasterExport, public ::testing::WithParamInterface<Refused> {
 protected:
  // Sizes too large to write are made sparse: no pixel is stored, and none is read before the refusal.
  std::string MakeSource(const Refused& r) {
    if (r.bands == 0) {  // three bands of three types
      const std::string vrt = Path("in.vrt");
      // The file is complete once the statement ends, because the temporary stream closes itself.
      // The bands name no source, which is enough for a refusal that depends on their types.
      std::ofstream(vrt) << "<VRTDataset rasterXSize=\"8\" rasterYSize=\"8\">"
                            "<VRTRasterBand dataType=\"Byte\" band=\"1\"/>"
                            "<VRTRasterBand dataType=\"Int16\" band=\"2\"/>"
                            "<VRTRasterBand dataType=\"Float32\" band=\"3\"/></VRTDataset>";
      return vrt;
    }
    // The product is formed in double, so that large sizes cannot overflow an int. 65536 x 8 is
    // 524288 pixels and still goes to MakeTiff; 16000 x 16001 is 256016000 and goes on to the
    // sparse file. The palette flag is honoured in this branch alone, so a case with a colour
    // table has to stay below a million pixels.
    if (r.width * static_cast<double>(r.height) < 1e6)
      return MakeTiff("in.tif", r.width, r.height, r.bands, r.type, r.palette);
    const std::string path = Path("in.tif");
    // SPARSE_OK lets GDAL leave out blocks that were not written, so the file stays small whatever
    // its dimensions.
    const char* options[] = {"SPARSE_OK=TRUE", "TILED=YES", nullptr};
    GDALDataset* dataset = GetGDALDriverManager()->GetDriverByName("GTiff")->Create(
        path.c_str(), r.width, r.height, r.bands, r.type, const_cast<char**>(options));
    // The dataset has to be closed before its path is returned, as closing is what completes the
    // file for the tool to open.
    GDALClose(dataset);
    return path;
  }
};

TEST_P(RasterExportRefusal, ExitsOneWithTheMessageAndAHint) {
  const Refused& r = GetParam();
  const std::string input = MakeSource(r);
  for (const std::string extension : {"jpg", "png"}) {
    // A format that accepts the source is skipped. The paletted case, for instance, lists jpg
    // alone and is not tried as PNG.
    if (std::string(r.extensions).find(extension) == std::string::npos) continue;
    // Without -q: the refusal leaves nothing on standard output.
    const ToolRun run = Run(input + " out." + extension);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, "") << extension;
    // Standard error is compared in full: the error, the hint on its own line, and nothing after
    // it.
    EXPECT_EQ(run.err, std::string("ERROR: ") + r.message + "\nhint: " + r.hint + "\n") << extension;
    EXPECT_FALSE(testsupport::FileExists(Path("out." + extension)));
  }
}

// The two size cases lie just past their limits. 65536 is one more than the 65535 that JPEG allows
// on a side. 16000 x 16001 is 256016000 pixels, a single row beyond 256 million. When changing
// them, keep in mind that the hints repeat the sizes.
INSTANTIATE_TEST_SUITE_P(
    Cases, RasterExportRefusal,
    ::testing::Values(
        Refused{"twoBands", 8, 8, 2, GDT_Byte, false, "jpg png",
                "Please select an input file with only one or three layers.",
                "found 2 bands of type Byte (an alpha or mask band is not counted); -b chooses the bands, "
                "e.g. -b 1 for grey or -b 4 -b 3 -b 2 for colour, and -b 1 -b 2 -b 3 -b mask adds the mask"},
        Refused{"fiveBands", 8, 8, 5, GDT_Byte, false, "jpg png",
                "Please select an input file with only one or three layers.",
                "found 5 bands of type Byte (an alpha or mask band is not counted); -b chooses the bands, "
                "e.g. -b 1 for grey or -b 4 -b 3 -b 2 for colour, and -b 1 -b 2 -b 3 -b mask adds the mask"},
        Refused{"mixedTypes", 8, 8, 0, GDT_Unknown, false, "jpg png",
                "Make sure that input or output image data type must be unsigned 8 bit.",
                "found 3 bands of type Byte, Int16, Float32; -ot Byte -scale converts the pixels to unsigned "
                "8 bit"},
        Refused{"sixteenBit", 8, 8, 1, GDT_UInt16, false, "jpg png",
                "Make sure that input or output image data type must be unsigned 8 bit.",
                "found 1 band of type UInt16; -ot Byte -scale converts the pixels to unsigned 8 bit"},
        Refused{
            "paletted", 8, 8, 1, GDT_Byte, true, "jpg", "Input image must be athematic",
            "band 1 has a colour table; -expand rgb turns the colour table into colour bands (-expand rgba "
            "keeps its transparency as the mask)"},
        Refused{"tooWideForJpeg", 65536, 8, 1, GDT_Byte, false, "jpg",
                "JPEG/JFIF format imposes an uncompressed limit of 65535 to the number of rows and columns.",
                "found 65536 x 8 pixels; -outsize (e.g. -outsize 50% 50%) or -srcwin make the image smaller"},
        Refused{"tooManyPixelsForPng", 16000, 16001, 1, GDT_Byte, false, "png",
                "PNG output limited to 256 million pixels.",
                "found 16000 x 16001 pixels; -outsize (e.g. -outsize 50% 50%) or -srcwin make the image "
                "smaller"}),
    ::testing::PrintToStringParamName());

TEST_F(RasterExport, UsageErrorsPrintOneLineAndExitTwo) {
  struct Case {
    const char* arguments;
    const char* message;
  };
  // The test creates no input, so a.tif and the others do not exist. Getting status 2 with these
  // messages, and not a failure to open, shows that the arguments are checked first. The batch row
  // gives "." as an existing directory, which gets it past the directory check to the missing
  // format.
  const Case cases[] = {
      {"", "INPUT and OUTPUT are required"},
      {"onlyone.tif", "INPUT and OUTPUT are required"},
      {"a.tif b.xyz", "cannot tell the format from 'b.xyz'; use -of JPEG or -of PNG"},
      {"-of GIF a.tif b.jpg", "unknown output format 'GIF' (JPEG, JFIF, JPG, PNG)"},
      {"-of Export a.tif b.jpg", "unknown output format 'Export' (JPEG, JFIF, JPG, PNG)"},
      {"--quality x a b.jpg", "--quality needs a whole number from 1 to 100, got 'x'"},
      {"--quality 0 a b.jpg", "--quality needs a whole number from 1 to 100, got '0'"},
      {"--quality 1.5 a b.jpg", "--quality needs a whole number from 1 to 100, got '1.5'"},
      {"-co QUALITY=high a b.jpg", "-co QUALITY=high needs a whole number from 1 to 100, got 'high'"},
      {"-co QUALITY=101 a b.jpg", "-co QUALITY=101 needs a whole number from 1 to 100, got '101'"},
      {"-co quality=-5 a b.jpg", "-co quality=-5 needs a whole number from 1 to 100, got '-5'"},
      {"-co QUALITY= a b.jpg", "-co QUALITY= needs a whole number from 1 to 100, got ''"},
      {"-co NOEQUALS a b.jpg", "-co needs KEY=VALUE, got 'NOEQUALS'"},
      {"--bogus a.tif b.jpg", "unknown option --bogus"},
      {"--pref nocolon a.tif b.jpg", "--pref needs CATEGORY:KEY=VALUE, got 'nocolon'"},
      {"-j 0 a.tif b.jpg", "-j needs a whole number from 1, got '0'"},
      {"a.tif b.jpg -srcwin 1 2 3", "-srcwin needs 4 values"},
      {"a.tif b.jpg -gcp 1 2 3", "-gcp needs 4 values"},
      {"-sds a.tif b.jpg",
       "-sds (one output per subdataset) cannot apply: rasterexport saves one raster per INPUT; give the "
       "subdataset's name as INPUT, as gdalinfo lists it"},
      {"-if NoSuchDriver a.tif b.jpg",
       "-if NoSuchDriver: GDAL has no driver of that name (gdalinfo --formats lists them)"},
      {"-oo NOEQUALS a.tif b.jpg", "-oo needs NAME=VALUE, got 'NOEQUALS'"},
      {"-ot Octet a.tif b.jpg", "Unknown output pixel type: Octet."},
      {"-expand rgbx a.tif b.jpg", "Value rgbx unsupported. Only gray, rgb or rgba are supported."},
      {"a.tif b.tif missing-directory",
       "the last of several arguments must be an existing directory: "
       "'missing-directory' is not"},
      {"a.tif b.tif .", "a batch needs the output format: -of JPEG or -of PNG"},
  };
  for (const Case& c : cases) {
    const ToolRun run = Run(c.arguments);
    EXPECT_EQ(run.status, 2) << c.arguments;
    EXPECT_EQ(run.out, "") << c.arguments;
    // The program name and the pointer to --help are added here, so the table holds just the part
    // that differs.
    EXPECT_EQ(run.err, std::string("rasterexport: ") + c.message + " (see --help)\n") << c.arguments;
  }
}

// --help, --formats and --version: read in an 80-column terminal, and a
// failure to write them is no success.
TEST_F(RasterExport, TheListingsFitEightyColumnsAndFailWhenUnwritten) {
  const ToolRun formats = Run("--formats");
  EXPECT_EQ(formats.status, 0);
  EXPECT_NE(formats.out.find("Export JPG JPEG"), std::string::npos) << formats.out;
  EXPECT_NE(formats.out.find("Quality: a whole number, default 87, at least 1, at most 100"),
            std::string::npos)
      << formats.out;
  // The parameter's type has to be put in words, as in the "a whole number" above, and not as a
  // number.
  EXPECT_EQ(formats.out.find("type 2"), std::string::npos) << formats.out;
  const ToolRun help = Run("--help");
  EXPECT_EQ(help.status, 0);
  for (const char* line :
       {"-co QUALITY=N             JPEG quality, 1 to 100 (default 87;", "-co OPTIMIZE=YES|NO",
        "-co PROGRESSIVE=YES|NO", "-co WORLDFILE=YES|NO", "-co STATISTICS=YES|NO", "-b N|mask", "--debug",
        "Examples:\n  rasterexport in.tif out.jpg\n"})
    EXPECT_NE(help.out.find(line), std::string::npos) << line;
  const ToolRun version = Run("--version");
  EXPECT_EQ(version.status, 0);
  // The newline and two spaces tie a match to the start of an indented line. Just the major
  // version is fixed, apart from that the number may change with the installed library.
  for (const char* library : {"\n  GDAL 3.", "\n  libjpeg-turbo 2.", "\n  libpng 1.", "\n  Highway 1."})
    EXPECT_NE(version.out.find(library), std::string::npos) << version.out;
  // getline drops the newline, so a line may have at most 79 bytes. The size counts bytes and not
  // characters, which would make a line with non-ASCII letters appear longer than it looks.
  for (const ToolRun* listing : {&formats, &help, &version}) {
    std::istringstream lines(listing->out);
    std::string line;
    while (std::getline(lines, line)) EXPECT_LT(line.size(), 80u) << line;
  }
  // Writes to /dev/full fail with "No space left on device", which gives a write error without
  // filling a disk. The redirection covers standard output alone, so the captured text is the
  // complaint on standard error.
  for (const char* action : {"--version", "--help", "--formats"}) {
    const clitest::ShellRun full =
        clitest::Shell("{ bin/rasterexport " + std::string(action) + " >/dev/full; }");
    EXPECT_EQ(full.status, 1) << action;
    EXPECT_EQ(full.output, "rasterexport: " + std::string(action) +
                               ": cannot write standard output: No space left on device\n");
  }
}

// A single save's progress into a file or a pipe is GDAL's, written once, never redrawn.
TEST_F(RasterExport, ProgressIntoAFileOrAPipeIsWrittenOnce) {
  MakeTiff("in.tif", 300, 200, 3, GDT_Byte);
  // A redrawn line would repeat parts of this text or contain carriage returns, and the exact
  // comparisons below would fail.
  const std::string progress = "0...10...20...30...40...50...60...70...80...90...100 - done.\n";
  const ToolRun run = Run("in.tif out.jpg");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, progress);
  // The command goes through a shell, so the paths are quoted. The tool's path is relative, which
  // means that the tests have to be started from the directory that holds bin.
  const clitest::ShellRun piped =
      clitest::Shell("bin/rasterexport '" + Path("in.tif") + "' '" + Path("out.png") + "'");
  EXPECT_EQ(piped.status, 0) << piped.output;
  EXPECT_EQ(piped.output, progress);
}

// An input that cannot be opened keeps GDAL's reason, with or without
// translate options.
TEST_F(RasterExport, AnInputThatCannotBeOpenedKeepsGdalsReason) {
  // Opening for writing and closing at once leaves a file of zero bytes: it exists, so the reason
  // for the failure differs from that of a missing one.
  std::fclose(std::fopen(Path("empty.tif").c_str(), "w"));
  // The struct has no name, which is why the loop below has to use auto.
  const struct {
    // Both inputs appear once without and once with a translate option, and the expected message
    // is the same in either form. It names the input as it was typed and not by its full path.
    std::string arguments, message;
  } cases[] = {
      {"missing.tif out.jpg", "ERROR: missing.tif: No such file or directory\n"},
      {"-b 1 missing.tif out.jpg", "ERROR: missing.tif: No such file or directory\n"},
      {"empty.tif out.png", "ERROR: `empty.tif' not recognized as a supported file format.\n"},
      {"-outsize 50% 50% empty.tif out.png",
       "ERROR: `empty.tif' not recognized as a supported file format.\n"},
  };
  for (const auto& c : cases) {
    const ToolRun run = Run("-q " + c.arguments);
    EXPECT_EQ(run.status, 1) << c.arguments;
    EXPECT_EQ(run.err, c.message) << c.arguments;
  }
  // The failed runs must not leave a partial image or a side file behind.
  EXPECT_EQ(Files(dir_.Path()).size(), 1u) << "only empty.tif";
}

}  // namespace
