#pragma once
// The auxiliary information of a dataset as GDAL keeps it: a PAMDataset
// document, stored in "<dataset>.aux.xml" beside the dataset.

#include <array>
#include <string>
#include <vector>

#include "minihost/files/OutputSet.h"
#include "minihost/rasters/HostRaster.h"

struct CPLXMLNode;

namespace minihost {

// False when GDAL_PAM_ENABLED (a configuration option or the environment) is
// off: GDAL then neither reads nor writes .aux.xml files, so no save writes
// one or computes the statistics it would hold.
bool AuxFilesEnabled();

class AuxDocument {
 public:
  AuxDocument();  // an empty <PAMDataset>
  AuxDocument(const AuxDocument&) = delete;
  AuxDocument& operator=(const AuxDocument&) = delete;
  ~AuxDocument();

  static std::wstring PathFor(const std::wstring& dataset) { return OutputSet::AuxFileOf(dataset); }

  // Replaces the document with the one at path; an absent file gives an empty
  // document; so does, inside a save, one the save has not written itself.
  // False with a message when the file cannot be read or is not a PAMDataset
  // document.
  bool Load(const std::wstring& path, std::wstring& message);
  // Writes the document (no XML declaration: GDAL ignores files that start
  // with one). Writes nothing when it holds nothing or when GDAL's auxiliary
  // files are off (AuxFilesEnabled); a save then removes an older one.
  bool Save(const std::wstring& path, std::wstring& message) const;
  std::string Serialize() const;

  // The coordinate epoch (decimal years) is written when it is not 0.
  void SetSrs(const std::string& wkt, double coordinateEpoch = 0);
  void SetGeoTransform(const std::array<double, 6>& geoTransform);
  // The GCPs with the OGC WKT of their SRS (empty: none) and its data axis mapping ("2,1"; empty: none).
  void SetGcps(const std::vector<GroundControlPoint>& gcps, const std::string& wkt,
               const std::string& axisMapping);
  // An item of the dataset's (band 0) or a band's metadata; domain "" is the default domain.
  void SetMetadataItem(int band, const std::string& domain, const std::string& key, const std::string& value);
  // Bands count from 1.
  void SetBandDescription(int band, const std::string& text);
  void SetBandMetadata(int band, const std::string& key, const std::string& value);
  void SetBandScale(int band, double scale);
  void SetBandOffset(int band, double offset);
  void SetBandUnitType(int band, const std::string& unit);
  void SetBandAttributeTable(int band, const AttributeTable& table);

 private:
  CPLXMLNode* Band(int band);
  void SetBandElement(int band, const char* name, const std::string& text);

  CPLXMLNode* root_;
};

}  // namespace minihost
