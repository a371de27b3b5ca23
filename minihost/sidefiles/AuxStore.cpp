#include "minihost/sidefiles/AuxStore.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_minixml.h>
#include <cpl_string.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "minihost/base/BoundedText.h"
#include "minihost/base/NumberText.h"
#include "minihost/base/Utf8.h"
#include "minihost/files/AtomicFile.h"
#include "minihost/files/SaveSet.h"
#include "minihost/sidefiles/XmlText.h"

namespace minihost {

namespace {

// The most an .aux.xml read back may hold (attribute tables make it large).
constexpr size_t kAuxFileLimit = size_t{64} << 20;

bool IsElement(const CPLXMLNode* node, const char* name) {
  return node->eType == CXT_Element && (name == nullptr || std::strcmp(node->pszValue, name) == 0);
}

// Links node into parent's children before the first element for which
// stopAt is true (at the end when there is none), always after the attributes.
template <class Predicate>
void InsertChild(CPLXMLNode* parent, CPLXMLNode* node, Predicate stopAt) {
  CPLXMLNode** link = &parent->psChild;
  while (*link != nullptr && ((*link)->eType == CXT_Attribute || !stopAt(*link))) link = &(*link)->psNext;
  node->psNext = *link;
  *link = node;
}

CPLXMLNode* NewElement(const char* name, const std::string& text) {
  CPLXMLNode* node = CPLCreateXMLNode(nullptr, CXT_Element, name);
  if (!text.empty()) CPLCreateXMLNode(node, CXT_Text, text.c_str());
  return node;
}

CPLXMLNode* FindChild(CPLXMLNode* parent, const char* name) {
  for (CPLXMLNode* child = parent->psChild; child != nullptr; child = child->psNext) {
    if (IsElement(child, name)) return child;
  }
  return nullptr;
}

void RemoveChild(CPLXMLNode* parent, CPLXMLNode* child) {
  CPLRemoveXMLChild(parent, child);
  CPLDestroyXMLNode(child);
}

// Replaces the element name of the dataset by one holding text; a new one goes
// before the bands, as GDAL orders them.
void SetDatasetElement(CPLXMLNode* root, const char* name, const std::string& text) {
  if (CPLXMLNode* old = FindChild(root, name)) RemoveChild(root, old);
  InsertChild(root, NewElement(name, text),
              [](const CPLXMLNode* n) { return IsElement(n, "PAMRasterBand"); });
}

const char* FieldTypeCode(AttributeTable::FieldType type) {
  switch (type) {
    case AttributeTable::Integer:
      return "0";
    case AttributeTable::Real:
      return "1";
    case AttributeTable::String:
      break;
  }
  return "2";
}

}  // namespace

bool AuxFilesEnabled() { return CPLTestBool(CPLGetConfigOption("GDAL_PAM_ENABLED", "YES")); }

AuxDocument::AuxDocument() : root_(CPLCreateXMLNode(nullptr, CXT_Element, "PAMDataset")) {}

AuxDocument::~AuxDocument() { CPLDestroyXMLNode(root_); }

bool AuxDocument::Load(const std::wstring& path, std::wstring& message) {
  // Inside a save, a document this save has not written belongs to an earlier
  // export that the save replaces: it reads as absent.
  std::string text;
  BoundedRead read = BoundedRead::Failed;
  errno = ENOENT;
  if (!saveset::IsStale(path)) read = ReadBoundedText(saveset::ReadPath(path), kAuxFileLimit, text);
  if (read == BoundedRead::Failed && errno == ENOENT) {
    CPLDestroyXMLNode(root_);
    root_ = CPLCreateXMLNode(nullptr, CXT_Element, "PAMDataset");
    return true;
  }
  if (read == BoundedRead::Failed) {
    message = L"Cannot read " + path + L": " + FromUtf8(std::strerror(errno));
    return false;
  }
  if (read == BoundedRead::TooLarge) {
    message = L"Cannot read " + path + L": it holds more than " + FromUtf8(LimitText(kAuxFileLimit)) +
              L", the most an auxiliary information file may hold";
    return false;
  }
  CPLPushErrorHandler(CPLQuietErrorHandler);
  CPLXMLNode* tree = CPLParseXMLString(text.c_str());
  CPLPopErrorHandler();
  CPLXMLNode* root = tree != nullptr ? CPLGetXMLNode(tree, "=PAMDataset") : nullptr;
  if (root == nullptr) {
    CPLDestroyXMLNode(tree);
    message = path + L" is not an auxiliary information document.";
    return false;
  }
  // Keep the PAMDataset element alone, without its siblings.
  CPLXMLNode* copy = CPLCloneXMLTree(root);
  CPLDestroyXMLNode(tree);
  CPLDestroyXMLNode(root_);
  root_ = copy;
  return true;
}

std::string AuxDocument::Serialize() const { return SerializeXmlTree(root_); }

bool AuxDocument::Save(const std::wstring& path, std::wstring& message) const {
  if (root_->psChild == nullptr || !AuxFilesEnabled()) return true;
  return WriteFileAtomically(path, Serialize(), message);
}

void AuxDocument::SetSrs(const std::string& wkt, double coordinateEpoch) {
  SetDatasetElement(root_, "SRS", wkt);
  if (coordinateEpoch == 0) return;
  // Attributes lead an element's children.
  CPLXMLNode* srs = FindChild(root_, "SRS");
  CPLXMLNode* epoch = CPLCreateXMLNode(nullptr, CXT_Attribute, "coordinateEpoch");
  CPLCreateXMLNode(epoch, CXT_Text, RoundTripText(coordinateEpoch).c_str());
  epoch->psNext = srs->psChild;
  srs->psChild = epoch;
}

void AuxDocument::SetGeoTransform(const std::array<double, 6>& geoTransform) {
  std::string text;
  for (size_t i = 0; i < geoTransform.size(); ++i) text += (i ? ", " : "") + RoundTripText(geoTransform[i]);
  SetDatasetElement(root_, "GeoTransform", text);
}

CPLXMLNode* AuxDocument::Band(int band) {
  for (CPLXMLNode* child = root_->psChild; child != nullptr; child = child->psNext) {
    if (IsElement(child, "PAMRasterBand") && std::atoi(CPLGetXMLValue(child, "band", "0")) == band)
      return child;
  }
  CPLXMLNode* node = CPLCreateXMLNode(nullptr, CXT_Element, "PAMRasterBand");
  CPLAddXMLAttributeAndValue(node, "band", std::to_string(band).c_str());
  InsertChild(root_, node, [band](const CPLXMLNode* n) {
    return IsElement(n, "PAMRasterBand") && std::atoi(CPLGetXMLValue(n, "band", "0")) > band;
  });
  return node;
}

void AuxDocument::SetBandDescription(int band, const std::string& text) {
  CPLXMLNode* node = Band(band);
  if (CPLXMLNode* old = FindChild(node, "Description")) RemoveChild(node, old);
  InsertChild(node, NewElement("Description", text), [](const CPLXMLNode*) { return true; });
}

void AuxDocument::SetGcps(const std::vector<GroundControlPoint>& gcps, const std::string& wkt,
                          const std::string& axisMapping) {
  if (CPLXMLNode* old = FindChild(root_, "GCPList")) RemoveChild(root_, old);
  CPLXMLNode* list = CPLCreateXMLNode(nullptr, CXT_Element, "GCPList");
  if (!wkt.empty()) CPLAddXMLAttributeAndValue(list, "Projection", wkt.c_str());
  if (!axisMapping.empty()) CPLAddXMLAttributeAndValue(list, "dataAxisToSRSAxisMapping", axisMapping.c_str());
  for (const GroundControlPoint& gcp : gcps) {
    CPLXMLNode* point = CPLCreateXMLNode(list, CXT_Element, "GCP");
    CPLAddXMLAttributeAndValue(point, "Id", gcp.id.c_str());
    CPLAddXMLAttributeAndValue(point, "Info", gcp.info.c_str());
    CPLAddXMLAttributeAndValue(point, "Pixel", RoundTripText(gcp.pixel).c_str());
    CPLAddXMLAttributeAndValue(point, "Line", RoundTripText(gcp.line).c_str());
    CPLAddXMLAttributeAndValue(point, "X", RoundTripText(gcp.x).c_str());
    CPLAddXMLAttributeAndValue(point, "Y", RoundTripText(gcp.y).c_str());
    CPLAddXMLAttributeAndValue(point, "Z", RoundTripText(gcp.z).c_str());
  }
  InsertChild(root_, list, [](const CPLXMLNode* n) { return IsElement(n, "PAMRasterBand"); });
}

void AuxDocument::SetMetadataItem(int band, const std::string& domain, const std::string& key,
                                  const std::string& value) {
  CPLXMLNode* owner = band == 0 ? root_ : Band(band);
  CPLXMLNode* metadata = nullptr;
  for (CPLXMLNode* child = owner->psChild; child != nullptr && metadata == nullptr; child = child->psNext) {
    if (IsElement(child, "Metadata") && domain == CPLGetXMLValue(child, "domain", "")) metadata = child;
  }
  if (metadata == nullptr) {
    metadata = CPLCreateXMLNode(nullptr, CXT_Element, "Metadata");
    if (!domain.empty()) CPLAddXMLAttributeAndValue(metadata, "domain", domain.c_str());
    if (band == 0) {
      InsertChild(owner, metadata, [](const CPLXMLNode* n) { return IsElement(n, "PAMRasterBand"); });
    } else {
      InsertChild(owner, metadata, [](const CPLXMLNode* n) { return !IsElement(n, "Description"); });
    }
  }
  for (CPLXMLNode* item = metadata->psChild; item != nullptr; item = item->psNext) {
    if (IsElement(item, "MDI") && key == CPLGetXMLValue(item, "key", "")) {
      RemoveChild(metadata, item);
      break;
    }
  }
  CPLXMLNode* item = CPLCreateXMLNode(nullptr, CXT_Element, "MDI");
  CPLAddXMLAttributeAndValue(item, "key", key.c_str());
  if (!value.empty()) CPLCreateXMLNode(item, CXT_Text, value.c_str());
  CPLAddXMLChild(metadata, item);
}

void AuxDocument::SetBandMetadata(int band, const std::string& key, const std::string& value) {
  SetMetadataItem(band, "", key, value);
}

// Replaces the element name of a band by one holding text, after its description.
void AuxDocument::SetBandElement(int band, const char* name, const std::string& text) {
  CPLXMLNode* node = Band(band);
  if (CPLXMLNode* old = FindChild(node, name)) RemoveChild(node, old);
  InsertChild(node, NewElement(name, text), [](const CPLXMLNode* n) { return !IsElement(n, "Description"); });
}

void AuxDocument::SetBandScale(int band, double scale) {
  SetBandElement(band, "Scale", RoundTripText(scale));
}

void AuxDocument::SetBandOffset(int band, double offset) {
  SetBandElement(band, "Offset", RoundTripText(offset));
}

void AuxDocument::SetBandUnitType(int band, const std::string& unit) {
  SetBandElement(band, "UnitType", unit);
}

void AuxDocument::SetBandAttributeTable(int band, const AttributeTable& table) {
  CPLXMLNode* node = Band(band);
  if (CPLXMLNode* old = FindChild(node, "GDALRasterAttributeTable")) RemoveChild(node, old);
  CPLXMLNode* rat = CPLCreateXMLNode(node, CXT_Element, "GDALRasterAttributeTable");
  CPLAddXMLAttributeAndValue(rat, "tableType", table.thematic ? "thematic" : "athematic");
  // Children are linked through a tail pointer: CPLCreateXMLNode appends by
  // walking the sibling list, which made a table of n rows cost n² steps.
  CPLXMLNode* last = rat->psChild;
  auto append = [&last](CPLXMLNode* child) {
    last->psNext = child;
    last = child;
  };
  for (size_t i = 0; i < table.columns.size(); ++i) {
    CPLXMLNode* field = CPLCreateXMLNode(nullptr, CXT_Element, "FieldDefn");
    CPLAddXMLAttributeAndValue(field, "index", std::to_string(i).c_str());
    CPLCreateXMLElementAndValue(field, "Name", table.columns[i].name.c_str());
    CPLCreateXMLElementAndValue(field, "Type", FieldTypeCode(table.columns[i].type));
    CPLCreateXMLElementAndValue(field, "Usage", std::to_string(table.columns[i].usage).c_str());
    append(field);
  }
  for (size_t r = 0; r < table.rows.size(); ++r) {
    CPLXMLNode* row = CPLCreateXMLNode(nullptr, CXT_Element, "Row");
    CPLAddXMLAttributeAndValue(row, "index", std::to_string(r).c_str());
    CPLXMLNode* lastField = row->psChild;
    for (size_t c = 0; c < table.columns.size(); ++c) {
      CPLXMLNode* value = NewElement("F", c < table.rows[r].size() ? table.rows[r][c] : std::string());
      lastField->psNext = value;
      lastField = value;
    }
    append(row);
  }
}

}  // namespace minihost
