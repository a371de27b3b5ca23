/*
 * Explains a refused or lossy save in terms of the source. FactsOf gathers band types, tables and
 * size from a GDAL-backed source; HintFor looks up the module's refusal text in kHints and lets
 * the matching entry word its advice from those facts. ColourTableWarning uses the same facts
 * after a PNG is saved.
 */
#include "SourceFacts.h"

#include <gdal_priv.h>
#include <gdal_rat.h>

#include <cstdio>

#include "minihost/rasters/GdalDataSource.h"

namespace {

std::string Size(const SourceFacts& facts) {
  return std::to_string(facts.width) + " x " + std::to_string(facts.height) + " pixels";
}

// "1 band", "2 bands of type Byte, UInt16", "3 bands of type UInt16".
std::string Bands(const SourceFacts& facts) {
  const size_t count = facts.bandTypes.size();
  std::string text = std::to_string(count) + (count == 1 ? " band" : " bands");
  // Returns before front() is called, which an empty list does not allow.
  if (count == 0) return text;
  bool alike = true;
  for (const std::string& type : facts.bandTypes) alike = alike && type == facts.bandTypes.front();
  text += " of type ";
  if (alike) return text + facts.bandTypes.front();
  for (size_t i = 0; i < count; ++i) text += (i ? ", " : "") + facts.bandTypes[i];
  return text;
}

// The parenthesis is left open on purpose: each user appends its own ending, such as " as the
// mask)" or " in the alpha)".
const char kExpand[] =
    "-expand rgb turns the colour table into colour bands (-expand rgba keeps its transparency";

// The hint is a plain function pointer, so the lambdas in the table cannot capture anything; what
// they need must come through facts.
struct Hint {
  const char* message;
  std::string (*hint)(const SourceFacts& facts);
};

// Each message is compared whole, so it must equal the module's text to the character, including
// whether it ends in a full stop.
const Hint kHints[] = {
    {"Make sure that input or output image data type must be unsigned 8 bit.",
     [](const SourceFacts& facts) {
       return "found " + Bands(facts) + "; -ot Byte -scale converts the pixels to unsigned 8 bit";
     }},
    {"Please select an input file with only one or three layers.",
     [](const SourceFacts& facts) {
       return "found " + Bands(facts) +
              " (an alpha or mask band is not counted); -b chooses the bands, e.g. -b 1 for grey or -b 4 -b "
              "3 "
              "-b 2 for colour, and -b 1 -b 2 -b 3 -b mask adds the mask";
     }},
    {"Input image must be athematic",
     [](const SourceFacts& facts) {
       // A colour table is reported ahead of a thematic attribute table when band 1 has both.
       if (facts.colourTable) return "band 1 has a colour table; " + std::string(kExpand) + " as the mask)";
       if (facts.thematicTable)
         return std::string("band 1 has a thematic attribute table; -norat leaves it out");
       // Band 1 has neither table here, so the advice is general and claims no finding.
       return std::string("-expand rgb turns a colour table into colour bands");
     }},
    {"JPEG/JFIF format imposes an uncompressed limit of 65535 to the number of rows and columns.",
     [](const SourceFacts& facts) {
       return "found " + Size(facts) + "; -outsize (e.g. -outsize 50% 50%) or -srcwin make the image smaller";
     }},
    {"PNG output limited to 256 million pixels.",
     [](const SourceFacts& facts) {
       return "found " + Size(facts) + "; -outsize (e.g. -outsize 50% 50%) or -srcwin make the image smaller";
     }},
};

}  // namespace

// Band types are appended, so facts should arrive empty. On false it is left untouched.
bool FactsOf(const tgrid::GriddedDataSource& source, SourceFacts& facts) {
  const auto* raster = dynamic_cast<const minihost::GdalDataSource*>(&source);
  if (raster == nullptr) return false;
  GDALDataset& dataset = raster->Dataset();
  for (int band : raster->GdalBands())
    facts.bandTypes.push_back(GDALGetDataTypeName(dataset.GetRasterBand(band)->GetRasterDataType()));
  // The tables are those of the dataset's own band 1, whichever bands GdalBands lists.
  GDALRasterBand* first = dataset.GetRasterBand(1);
  facts.colourTable = first->GetColorTable() != nullptr;
  // GDAL returns null when the band has no attribute table, hence the test before its type is
  // read.
  const GDALRasterAttributeTable* table = first->GetDefaultRAT();
  facts.thematicTable = table != nullptr && table->GetTableType() == GRTT_THEMATIC;
  facts.width = raster->Width();
  facts.height = raster->Height();
  return true;
}

std::string HintFor(const std::string& message, const SourceFacts& facts) {
  for (const Hint& hint : kHints) {
    if (message == hint.message) return hint.hint(facts);
  }
  return "";
}

std::string ColourTableWarning(const SourceFacts& facts, const std::string& input,
                               const std::string& output) {
  // Looks at the colour table alone; that the output is a PNG is for the caller to know.
  if (!facts.colourTable) return "";
  return input + "'s band 1 has a colour table, which the PNG does not keep: " + output +
         " holds the colour indices as grey; " + kExpand + " in the alpha)";
}
