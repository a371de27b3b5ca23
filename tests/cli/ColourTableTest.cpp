// Paletted sources: a PNG of one holds the colour indices as grey and draws a
// one-line warning that names the way to keep the colours; with -expand rgba
// the PNG is GDAL's own PNG of the expanded colours.

#include <cpl_string.h>
#include <gdal_utils.h>

#include <string>
#include <vector>

#include "tests/cli/CliFixture.h"
#include "tests/support/Decode.h"

namespace {

// Pixels and colours are the same in each case; the file format and the number of transparent
// entries are what vary.
struct PaletteCase {
  const char* name;
  const char* format;  // of the source: GTiff or PNG
  int transparent;     // palette entries with alpha 0 (a PNG's tRNS)
};

// PrintToStringParamName builds the test name from this text, so the names must be unique and made
// of letters, digits or underscores.
void PrintTo(const PaletteCase& c, std::ostream* out) { *out << c.name; }

std::vector<uint8_t> ReadBand(GDALRasterBand* band) {
  std::vector<uint8_t> values(static_cast<size_t>(band->GetXSize()) * band->GetYSize());
  EXPECT_EQ(band->RasterIO(GF_Read, 0, 0, band->GetXSize(), band->GetYSize(), values.data(), band->GetXSize(),
                           band->GetYSize(), GDT_Byte, 0, 0),
            CE_None);
  return values;
}

class ColourTable : public clitest::CliTest, public ::testing::WithParamInterface<PaletteCase> {
 protected:
  // A 40 x 30 paletted raster whose first `transparent` entries have alpha 0.
  std::string MakePaletted(const PaletteCase& c) {
    // The raster is built in memory and then copied, so one path through the code serves both
    // formats; GDAL's PNG driver writes by CreateCopy.
    GDALDataset* memory =
        GetGDALDriverManager()->GetDriverByName("MEM")->Create("", 40, 30, 1, GDT_Byte, nullptr);
    std::vector<uint8_t> indices(40 * 30);
    // The index steps up every four columns, and the row adds 0 to 2: i = 85 is column 5, row 2
    // and gets 1 + 2 = 3. The largest is 9 + 2 = 11, inside the 16 entries set below, and 0 to 2
    // occur as well, so the transparent entries are in use.
    for (size_t i = 0; i < indices.size(); ++i)
      indices[i] = static_cast<uint8_t>((i % 40) / 4 + (i / 40) % 3);
    EXPECT_EQ(
        memory->GetRasterBand(1)->RasterIO(GF_Write, 0, 0, 40, 30, indices.data(), 40, 30, GDT_Byte, 0, 0),
        CE_None);
    GDALColorTable table;
    for (short i = 0; i < 16; ++i) {
      const GDALColorEntry entry = {static_cast<short>(i * 16), static_cast<short>(255 - i * 9),
                                    static_cast<short>(i * 5),
                                    static_cast<short>(i < c.transparent ? 0 : 255)};
      table.SetColorEntry(i, &entry);
    }
    memory->GetRasterBand(1)->SetColorTable(&table);
    const std::string path =
        Path(std::string("paletted.") + (std::string(c.format) == "PNG" ? "png" : "tif"));
    // Closing the copy finishes the file; the memory dataset is the source of the copy and is
    // closed after it.
    GDALClose(GetGDALDriverManager()->GetDriverByName(c.format)->CreateCopy(path.c_str(), memory, FALSE,
                                                                            nullptr, nullptr, nullptr));
    GDALClose(memory);
    return path;
  }
};

TEST_P(ColourTable, PngWarnsAndExpandKeepsTheColours) {
  const PaletteCase& c = GetParam();
  const std::string source = MakePaletted(c);
  // The tool runs inside the directory and is given the bare file name, which is also how the
  // expected warning quotes it.
  const std::string name = source.substr(source.rfind('/') + 1);
  const clitest::ToolRun run = Run("-q " + name + " out.png");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "WARNING: " + name +
                "'s band 1 has a colour table, which the PNG does not keep: out.png holds the colour "
                "indices as grey; -expand rgb turns the colour table into colour bands (-expand rgba keeps "
                "its transparency in the alpha)\n");
  // Grey is GDAL's index values, alpha the source's mask as GDAL reads it.
  GDALDataset* input = GDALDataset::Open(source.c_str(), GDAL_OF_RASTER);
  ASSERT_NE(input, nullptr);
  const std::vector<uint8_t> indices = ReadBand(input->GetRasterBand(1));
  // The expected alpha comes from the written source and not from c.transparent, so the same
  // comparison fits whatever transparency the source file kept.
  const std::vector<uint8_t> mask = ReadBand(input->GetRasterBand(1)->GetMaskBand());
  GDALClose(input);
  const testsupport::DecodedImage grey = testsupport::DecodePng(testsupport::ReadFileBytes(Path("out.png")));
  ASSERT_EQ(grey.channels, 2);
  size_t differing = 0;
  // Pixels are interleaved, grey at 2 * i and alpha at 2 * i + 1, which relies on the channel
  // check above. Counting mismatches gives one failure instead of up to 1200.
  for (size_t i = 0; i < indices.size(); ++i)
    differing += grey.pixels[2 * i] != indices[i] || grey.pixels[2 * i + 1] != mask[i];
  EXPECT_EQ(differing, 0u);

  // -expand rgba: GDAL's own PNG of the same, and no warning.
  const clitest::ToolRun expanded = Run("-q -expand rgba " + name + " rgba.png");
  ASSERT_EQ(expanded.status, 0) << expanded.err;
  EXPECT_EQ(expanded.err, "");
  CPLStringList argv;
  for (const char* word : {"-of", "PNG", "-expand", "rgba"}) argv.AddString(word);
  // The words are parsed like gdal_translate's own arguments, so the reference file is made with
  // the same -expand rgba that the tool was given.
  GDALTranslateOptions* options = GDALTranslateOptionsNew(argv.List(), nullptr);
  GDALDatasetH opened = GDALOpen(source.c_str(), GA_ReadOnly);
  // The reference is complete once the returned dataset is closed, so that happens before it is
  // decoded; the source and the options stay alive through the call.
  GDALClose(GDALTranslate(Path("gdal.png").c_str(), opened, options, nullptr));
  GDALTranslateOptionsFree(options);
  GDALClose(opened);
  const testsupport::DecodedImage want = testsupport::DecodePng(testsupport::ReadFileBytes(Path("gdal.png")));
  const testsupport::DecodedImage have = testsupport::DecodePng(testsupport::ReadFileBytes(Path("rgba.png")));
  ASSERT_EQ(have.channels, 4);
  EXPECT_TRUE(have.pixels == want.pixels);
}

INSTANTIATE_TEST_SUITE_P(Cases, ColourTable,
                         ::testing::Values(PaletteCase{"tiff", "GTiff", 0},
                                           PaletteCase{"tiffWithAlpha", "GTiff", 3},
                                           PaletteCase{"png", "PNG", 0}, PaletteCase{"pngWithTrns", "PNG", 1},
                                           PaletteCase{"pngWithSeveralTrns", "PNG", 3}),
                         ::testing::PrintToStringParamName());

}  // namespace
