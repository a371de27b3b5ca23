// Fuzz target: the text of a source as it goes into the .aux.xml. The input
// gives band names (as 16-bit code units, so controls, surrogates and U+FFFE
// occur), dataset and band metadata, an attribute table, a WKT and, last, the
// bytes of an .aux.xml to load. The auxiliary transfers run over a small PNG.
// A strict XML parser (expat) must accept every document we write, and GDAL
// must read back each description, attribute-table name and value as its
// XML-safe form, spaces at either end included. Anything else aborts.

#include <expat.h>
#include <gdal_priv.h>
#include <gdal_rat.h>

#include <boost/make_shared.hpp>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "host/LayerStack.h"
#include "minihost/base/Utf8.h"
#include "minihost/rasters/MemoryDataSource.h"
#include "minihost/sidefiles/AuxStore.h"
#include "minihost/sidefiles/XmlText.h"

namespace {

using fuzzsupport::Fail;
using TSTK = tamsor::raster::CreatableGridCoverageFormatTSTK;

const char kSeparator = '\x1f';

class MetadataSource : public minihost::MemoryDataSource {
 public:
  using MemoryDataSource::MemoryDataSource;
  const minihost::RasterMetadata* GetMetadata() const override { return &metadata; }
  minihost::RasterMetadata metadata;
};

std::wstring WideName(const std::string& bytes) {
  std::wstring name;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    name += static_cast<wchar_t>(static_cast<uint8_t>(bytes[i]) << 8 | static_cast<uint8_t>(bytes[i + 1]));
  return name;
}

// What the host's C-string interfaces (GDAL's among them) keep of text: up to a NUL.
std::string Expected(const std::string& text) { return minihost::XmlSafeText(text.c_str()); }

void RequireStrictXml(const std::string& text, const std::string& what) {
  XML_Parser parser = XML_ParserCreate(nullptr);
  const bool ok = XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
  const std::string reason = ok ? "" : XML_ErrorString(XML_GetErrorCode(parser));
  XML_ParserFree(parser);
  if (!ok) Fail(what + " is not well-formed XML: " + reason);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The .aux.xml the transfers wrote, shown when GDAL reads something else back.
std::string writtenAux;

void RequireEqual(const std::string& got, const std::string& want, const std::string& what) {
  if (got != want) Fail(what + ": GDAL read \"" + got + "\", want \"" + want + "\" from\n" + writtenAux);
}

// A 2 × 2 RGB PNG that the transfers describe, written once.
const std::string& ImagePath() {
  static const std::string path = [] {
    GDALAllRegister();
    const std::string file = std::string(fuzzsupport::ScratchDirectory()) + "/image.png";
    GDALDataset* memory =
        GetGDALDriverManager()->GetDriverByName("MEM")->Create("", 2, 2, 3, GDT_Byte, nullptr);
    GDALDataset* png = GetGDALDriverManager()->GetDriverByName("PNG")->CreateCopy(file.c_str(), memory, FALSE,
                                                                                  nullptr, nullptr, nullptr);
    if (png == nullptr) Fail("cannot write the PNG the transfers describe");
    GDALClose(png);
    GDALClose(memory);
    return file;
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::InputReader in(data, size);
  CPLPushErrorHandler(CPLQuietErrorHandler);
  const std::string image = ImagePath();
  const std::string auxPath = image + ".aux.xml";
  std::remove(auxPath.c_str());

  const int bands = static_cast<int>(in.Range(1, 3));
  auto source = boost::make_shared<MetadataSource>(2, 2, bands);
  std::vector<std::wstring> names;
  for (int band = 0; band < bands; ++band) names.push_back(WideName(in.Until(kSeparator)));
  source->SetBandNames(names);

  minihost::MetadataDomain domain{in.Until(kSeparator), {}};
  const long items = in.Range(0, 4);
  for (long i = 0; i < items; ++i) {
    std::string key = in.Until(kSeparator);
    domain.items.emplace_back(key, in.Until(kSeparator));
  }
  source->metadata.dataset.push_back(domain);
  minihost::BandMetadata band;
  band.unitType = in.Until(kSeparator);
  band.domains.push_back(domain);
  source->metadata.bands.push_back(band);

  minihost::AttributeTable table;
  table.thematic = in.Byte() & 1;
  const long columns = in.Range(1, 4), rows = in.Range(0, 64);
  for (long c = 0; c < columns; ++c)
    table.columns.push_back({in.Until(kSeparator), minihost::AttributeTable::String, GFU_Generic});
  for (long r = 0; r < rows; ++r) {
    std::vector<std::string> row;
    for (long c = 0; c < columns; ++c) row.push_back(in.Until(kSeparator));
    table.rows.push_back(row);
  }
  source->SetAttributeTable(table);

  minihost::Georeferencing georeferencing;
  georeferencing.projectionWkt = in.Until(kSeparator);
  source->SetGeoreferencing(georeferencing);
  const std::string existing = in.Rest();

  TerrErrorReportP report = nullptr;
  TstrStringListP layers =
      tstk_LayerGetNames(minihost::FromUtf8(image).c_str(), tint_GetInit(&report), &report);
  TstkLayerStackH stack = tstk_LayerStackOpen(layers, tint_GetInit(&report), &report, 0);
  if (report != nullptr) Fail("the layer stack of the PNG does not open");
  try {
    TSTK::TransferGeoreferencing(source, stack);
    TSTK::TransferAttributeTables(source, stack);
    TSTK::TransferNonStandardObjects(source, stack);
    tstk_LayerStackClose(stack, &report);
    TSTK::TransferBandNaming(source, layers);
  } catch (const TerrError& error) {
    Fail(std::string("a transfer raised: ") + error.what());
  }
  tstr_StringListDelete(layers, &report);
  if (report != nullptr) Fail("closing the layer stack left a report");

  writtenAux = ReadFile(auxPath);
  RequireStrictXml(writtenAux, "the written .aux.xml");
  GDALDataset* dataset = GDALDataset::Open(image.c_str(), GDAL_OF_RASTER);
  if (dataset == nullptr) Fail("GDAL cannot open the PNG with its .aux.xml");
  for (int b = 0; b < bands; ++b) {
    const std::string name = minihost::ToUtf8(names[b]);
    if (!name.empty() && name[0] != '\0') {
      RequireEqual(dataset->GetRasterBand(b + 1)->GetDescription(), Expected(name),
                   "description " + std::to_string(b + 1));
    }
  }
  const GDALRasterAttributeTable* rat = dataset->GetRasterBand(1)->GetDefaultRAT();
  if (rat == nullptr || rat->GetColumnCount() != columns || rat->GetRowCount() != rows)
    Fail("GDAL reads another attribute table than was written");
  for (long c = 0; c < columns; ++c) {
    RequireEqual(rat->GetNameOfCol(static_cast<int>(c)), Expected(table.columns[c].name), "column name");
    for (long r = 0; r < rows; ++r) {
      RequireEqual(rat->GetValueAsString(static_cast<int>(r), static_cast<int>(c)),
                   Expected(table.rows[r][c]), "attribute-table value");
    }
  }
  GDALClose(dataset);

  // An .aux.xml of any bytes: loaded or refused, and written back as strict XML.
  const std::string existingPath = std::string(fuzzsupport::ScratchDirectory()) + "/existing.aux.xml";
  {
    std::ofstream out(existingPath, std::ios::binary);
    out << existing;
  }
  minihost::AuxDocument document;
  std::wstring message;
  if (document.Load(minihost::FromUtf8(existingPath), message))
    RequireStrictXml(document.Serialize(), "a loaded .aux.xml written back");
  std::remove(existingPath.c_str());
  CPLPopErrorHandler();
  return 0;
}
