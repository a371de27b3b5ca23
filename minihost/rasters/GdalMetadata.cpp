/*
 * Copies what a GDAL dataset holds beside its pixels into the host's own structures: metadata
 * domains, band scaling and units, the ICC, EXIF and XMP items, and ground control points.
 * ReadGdalMetadata runs ReadDomains once for the dataset and once per requested band, and the two
 * filters above it decide which domains and items are kept. Texts are copied into strings, so the
 * results do not depend on the dataset staying open.
 */
#include "minihost/rasters/GdalMetadata.h"

#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <cstring>
#include <string>

namespace minihost {

namespace {

bool StartsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Domains GDAL fills from the file's own structure, and XML or JSON domains,
// which are not lists of items.
bool IsCarriedDomain(const char* domain) {
  static const char* const derived[] = {"IMAGE_STRUCTURE", "DERIVED_SUBDATASETS", "SUBDATASETS",
                                        "COLOR_PROFILE"};
  for (const char* name : derived) {
    if (std::strcmp(domain, name) == 0) return false;
  }
  return !StartsWith(domain, "xml:") && !StartsWith(domain, "json:");
}

// Statistics describe the written pixels and are computed for them anew.
bool IsCarriedBandItem(const char* domain, const std::string& key) {
  // Only the default domain, whose name is empty, is filtered: STATISTICS_MEAN is dropped there
  // but kept in a named domain. The 11 is the length of the prefix.
  return *domain != '\0' || key.compare(0, 11, "STATISTICS_") != 0;
}

std::vector<MetadataDomain> ReadDomains(GDALMajorObject& object, bool band) {
  std::vector<MetadataDomain> domains;
  char** names = object.GetMetadataDomainList();
  // The default domain may hold items without being listed.
  std::vector<std::string> listed{""};
  for (char** name = names; name != nullptr && *name != nullptr; ++name) {
    // The empty name is skipped because the list already starts with it; otherwise the default
    // domain's items would be carried twice.
    if (**name != '\0' && IsCarriedDomain(*name)) listed.push_back(*name);
  }
  // The list of names belongs to the caller and is freed here, while the item lists from
  // GetMetadata below stay the object's and must not be freed.
  CSLDestroy(names);
  for (const std::string& name : listed) {
    MetadataDomain domain{name, {}};
    for (char** item = object.GetMetadata(name.c_str()); item != nullptr && *item != nullptr; ++item) {
      char* key = nullptr;
      // The key is a new allocation and the value points into the item, so the key is freed on
      // every pass, also when the item is left out. An item without a separator yields no key and
      // is skipped.
      const char* value = CPLParseNameValue(*item, &key);
      if (key != nullptr && value != nullptr && (!band || IsCarriedBandItem(name.c_str(), key))) {
        domain.items.emplace_back(key, value);
      }
      CPLFree(key);
    }
    if (!domain.items.empty()) domains.push_back(std::move(domain));
  }
  return domains;
}

}  // namespace

RasterMetadata ReadGdalMetadata(GDALDataset& dataset, const std::vector<int>& bands, bool withUnits) {
  RasterMetadata metadata;
  metadata.dataset = ReadDomains(dataset, false);
  for (int number : bands) {
    GDALRasterBand* band = dataset.GetRasterBand(number);
    BandMetadata read;
    // Several drivers report the identity as set; like gdal_translate, only a
    // real scale or offset is carried.
    int has = FALSE;
    read.scale = band->GetScale(&has);
    read.hasScale = has != FALSE && read.scale != 1.0;
    read.offset = band->GetOffset(&has);
    read.hasOffset = has != FALSE && read.offset != 0.0;
    const char* unit = withUnits ? band->GetUnitType() : nullptr;
    if (unit != nullptr) read.unitType = unit;
    read.domains = ReadDomains(*band, true);
    metadata.bands.push_back(std::move(read));
  }
  return metadata;
}

EmbeddableMetadata ReadEmbeddableMetadata(GDALDataset& dataset) {
  EmbeddableMetadata embeddable;
  const char* profile = dataset.GetMetadataItem("SOURCE_ICC_PROFILE", "COLOR_PROFILE");
  if (profile != nullptr && *profile != '\0') {
    std::string bytes(profile);
    // Decoding overwrites the base64 text with the shorter binary profile and returns its length.
    // The string is cut to that length, since a profile may contain zero bytes and cannot be
    // measured as text.
    bytes.resize(static_cast<size_t>(CPLBase64DecodeInPlace(reinterpret_cast<GByte*>(&bytes[0]))));
    embeddable.iccProfile = bytes;
    const char* name = dataset.GetMetadataItem("SOURCE_ICC_PROFILE_NAME", "COLOR_PROFILE");
    if (name != nullptr) embeddable.iccProfileName = name;
  }
  for (char** item = dataset.GetMetadata(); item != nullptr && *item != nullptr; ++item) {
    if (!STARTS_WITH_CI(*item, "EXIF_")) continue;
    char* key = nullptr;
    const char* value = CPLParseNameValue(*item, &key);
    if (key != nullptr && value != nullptr) embeddable.exif.emplace_back(key, value);
    CPLFree(key);
  }
  char** xmp = dataset.GetMetadata("xml:XMP");
  // An XML domain holds its whole document as one string, not as NAME=VALUE items, so the first
  // entry is the packet.
  if (xmp != nullptr && xmp[0] != nullptr) embeddable.xmp = xmp[0];
  return embeddable;
}

void ReadGdalGcps(GDALDataset& dataset, Georeferencing& georeferencing) {
  const int count = dataset.GetGCPCount();
  if (count <= 0) return;
  const GDAL_GCP* gcps = dataset.GetGCPs();
  for (int i = 0; i < count; ++i) {
    georeferencing.gcps.push_back({gcps[i].pszId ? gcps[i].pszId : "", gcps[i].pszInfo ? gcps[i].pszInfo : "",
                                   gcps[i].dfGCPPixel, gcps[i].dfGCPLine, gcps[i].dfGCPX, gcps[i].dfGCPY,
                                   gcps[i].dfGCPZ});
  }
  const OGRSpatialReference* srs = dataset.GetGCPSpatialRef();
  // Points without an SRS are still kept; the WKT and the axis mapping then stay empty.
  if (srs == nullptr) return;
  char* wkt = nullptr;
  if (srs->exportToWkt(&wkt) == OGRERR_NONE && wkt != nullptr) georeferencing.gcpProjectionWkt = wkt;
  CPLFree(wkt);
  // Joins the axis numbers with commas: a mapping of 2 then 1 becomes "2,1". WKT does not carry
  // this mapping, so it travels beside it.
  std::string mapping;
  for (int axis : srs->GetDataAxisToSRSAxisMapping())
    mapping += (mapping.empty() ? "" : ",") + std::to_string(axis);
  georeferencing.gcpAxisMapping = mapping;
}

}  // namespace minihost
