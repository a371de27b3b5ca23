#pragma once
// The metadata of a raster that a save carries into the written dataset's
// auxiliary information: text domains of the dataset and of each band, and
// each band's description, scale, offset and unit.

#include <string>
#include <utility>
#include <vector>

namespace minihost {

struct MetadataDomain {
  std::string name;  // empty for the default domain
  std::vector<std::pair<std::string, std::string>> items;
};

struct BandMetadata {
  bool hasScale = false, hasOffset = false;
  double scale = 1, offset = 0;
  std::string unitType;
  std::vector<MetadataDomain> domains;
};

struct RasterMetadata {
  std::vector<MetadataDomain> dataset;
  std::vector<BandMetadata> bands;  // the raster's bands in order
};

}  // namespace minihost
