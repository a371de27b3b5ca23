#pragma once
// What a source opened through GDAL holds that decides whether a format can
// save it: the band count and types the module sees, colour and attribute
// tables, the size. For the hint after a refusal and the warnings after a save.

#include <string>
#include <vector>

#include "host/GriddedDataSource.h"

struct SourceFacts {
  std::vector<std::string> bandTypes;  // GDAL's type name of each band the module sees
  bool colourTable = false;            // band 1 has one
  bool thematicTable = false;          // band 1 has a thematic attribute table
  long width = 0, height = 0;
};

// The facts of a source that GdalDataSource reads; false for any other source.
bool FactsOf(const tgrid::GriddedDataSource& source, SourceFacts& facts);

// The hint line after one of the module's refusals: what was found and the
// options that make the input exportable. Empty for any other message.
std::string HintFor(const std::string& message, const SourceFacts& facts);

// The warning after a PNG of a source with a colour table was saved (the PNG
// holds the colour indices as grey); empty when it has none.
std::string ColourTableWarning(const SourceFacts& facts, const std::string& input, const std::string& output);
