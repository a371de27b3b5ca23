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

// What a file can carry inside itself besides its pixels, as the source holds
// it: the ICC colour profile (bytes), its description, the EXIF_* items and
// the XMP packet. Empty parts are absent.
struct EmbeddableMetadata {
  std::string iccProfile, iccProfileName;
  std::vector<std::pair<std::string, std::string>> exif;
  std::string xmp;
};

struct RasterMetadata {
  std::vector<MetadataDomain> dataset;
  std::vector<BandMetadata> bands;  // the raster's bands in order
};

}  // namespace minihost
