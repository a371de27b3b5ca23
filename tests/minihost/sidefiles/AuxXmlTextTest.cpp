// Whatever bytes a source holds, its .aux.xml is well-formed UTF-8 XML that a
// strict parser accepts, and GDAL reads back the cleaned text unchanged,
// spaces at either end included.

#include <expat.h>
#include <gdal_priv.h>
#include <gdal_rat.h>

#include <boost/make_shared.hpp>
#include <fstream>

#include "host/LayerStack.h"
#include "minihost/base/Utf8.h"
#include "minihost/rasters/MemoryDataSource.h"
#include "minihost/sidefiles/AuxStore.h"
#include "minihost/sidefiles/XmlText.h"
#include "tests/minihost/sidefiles/SideFixture.h"

namespace {

using TSTK = tamsor::raster::CreatableGridCoverageFormatTSTK;

const std::string kFffd = "\xEF\xBF\xBD";

// Empty when expat, which rejects what XML 1.0 forbids, accepts text; its message otherwise.
std::string StrictParseError(const std::string& text) {
  XML_Parser parser = XML_ParserCreate(nullptr);
  const bool ok = XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
  const std::string message = ok ? "" : XML_ErrorString(XML_GetErrorCode(parser));
  XML_ParserFree(parser);
  return message;
}

}  // namespace

TEST(XmlSafeText, KeepsValidTextAndReplacesWhatXmlForbids) {
  const struct {
    std::string in, want;
  } cases[] = {
      {"  plain text\twith\nbreaks\r ", "  plain text\twith\nbreaks\r "},
      {"Gr\xC3\xBCn \xF0\x9F\x8C\xB2", "Gr\xC3\xBCn \xF0\x9F\x8C\xB2"},   // two- and four-byte sequences
      {"a\xFFz", "a" + kFffd + "z"},                                      // a byte no sequence starts with
      {"a\xC3", "a" + kFffd},                                             // a sequence cut short
      {"\xC0\xAF", kFffd + kFffd},                                        // an overlong form
      {"\xED\xA0\x80", kFffd + kFffd + kFffd},                            // a UTF-16 surrogate
      {std::string("nul\0bell\x07", 9), "nul" + kFffd + "bell" + kFffd},  // controls XML 1.0 forbids
      {"\xEF\xBF\xBE", kFffd},                                            // U+FFFE
  };
  for (const auto& c : cases) EXPECT_EQ(minihost::XmlSafeText(c.in), c.want) << c.in;
}

TEST_F(SideFilesTest, AuxXmlOfHostileTextIsStrictXmlThatGdalReadsBack) {
  WritePngWithGdal(Path("out.png"), 2, 2, 1);
  auto source = boost::make_shared<minihost::MemoryDataSource>(2, 2, 1);
  source->SetBandNames({std::wstring(L"  Band\x01 one\t") + wchar_t(0xFFFE)});
  minihost::AttributeTable table;
  table.columns = {{"  Na\xFFme ", minihost::AttributeTable::String, GFU_Name},
                   {"Value", minihost::AttributeTable::Integer, GFU_MinMax}};
  table.rows = {{"  leading", "1"}, {"trailing  ", "2"}, {"\tboth <&> \"\x80\" \r\n", "3"}};
  source->SetAttributeTable(table);

  Report report;
  TstrStringListP names =
      tstk_LayerGetNames(WidePath("out.png").c_str(), tint_GetInit(report.Handle()), report.Handle());
  TstkLayerStackH stack = tstk_LayerStackOpen(names, tint_GetInit(report.Handle()), report.Handle(), 0);
  ASSERT_FALSE(report.Pending()) << minihost::ToUtf8(report.Message());
  TSTK::TransferAttributeTables(source, stack);
  tstk_LayerStackClose(stack, report.Handle());
  // Band naming reloads the file it wrote: the spaces must survive the reload.
  TSTK::TransferBandNaming(source, names);
  tstr_StringListDelete(names, report.Handle());
  ASSERT_FALSE(report.Pending()) << minihost::ToUtf8(report.Message());

  EXPECT_EQ(StrictParseError(ReadText(Path("out.png.aux.xml"))), "");
  GDALDataset* dataset = GDALDataset::Open(Path("out.png").c_str(), GDAL_OF_RASTER);
  ASSERT_NE(dataset, nullptr);
  GDALRasterBand* band = dataset->GetRasterBand(1);
  EXPECT_EQ(std::string(band->GetDescription()), "  Band" + kFffd + " one\t" + kFffd);
  const GDALRasterAttributeTable* rat = band->GetDefaultRAT();
  ASSERT_NE(rat, nullptr);
  ASSERT_EQ(rat->GetRowCount(), 3);
  EXPECT_EQ(std::string(rat->GetNameOfCol(0)), "  Na" + kFffd + "me ");
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(std::string(rat->GetValueAsString(row, 0)), minihost::XmlSafeText(table.rows[row][0])) << row;
  }
  GDALClose(dataset);
}

// CPL's lenient parser takes documents that strict parsers refuse: what we
// write back from one is strict XML all the same, keeping what GDAL reads.
TEST_F(SideFilesTest, AnAuxXmlLoadedLenientlyIsWrittenBackAsStrictXml) {
  const std::string lenient =
      "<PAMDataset><!-- a -- b --><Metadata><MDI {ey=\"a\">x</MDI><MDI key=\"k\" key=\"l\">v&#1;</MDI>"
      "</Metadata><PAMRasterBand @band=\"1\" band=\"1\"><Description>d</Description></PAMRasterBand>"
      "</PAMDataset>";
  {
    std::ofstream out(Path("lenient.aux.xml"), std::ios::binary);
    out << lenient;
  }
  minihost::AuxDocument document;
  std::wstring message;
  ASSERT_TRUE(document.Load(WidePath("lenient.aux.xml"), message)) << minihost::ToUtf8(message);
  const std::string written = document.Serialize();
  EXPECT_EQ(StrictParseError(written), "") << written;
  EXPECT_NE(written.find("<MDI key=\"k\">v" + kFffd + "</MDI>"), std::string::npos) << written;
  EXPECT_NE(written.find("<PAMRasterBand band=\"1\">"), std::string::npos) << written;
}

// An .aux.xml is read in bounded memory: one that never ends is refused.
TEST_F(SideFilesTest, AnEndlessAuxXmlIsRefused) {
  minihost::AuxDocument document;
  std::wstring message;
  EXPECT_FALSE(document.Load(L"/dev/zero", message));
  EXPECT_EQ(
      message,
      L"Cannot read /dev/zero: it holds more than 64 MiB, the most an auxiliary information file may hold");
}
