#include "Formats.h"

#include <algorithm>

#include "Text.h"
#include "formats/CreatableGridCoverageFormatJFIF.h"
#include "formats/CreatableGridCoverageFormatPNG.h"
#include "formats/SaveParameters.h"
#include "minihost/base/Utf8.h"

namespace {

template <class Format>
std::unique_ptr<tamsor::raster::CreatableGridCoverageFormat> Create() {
  return std::unique_ptr<tamsor::raster::CreatableGridCoverageFormat>(new Format);
}

// The format's names followed by its keywords that are not among them, all in
// upper case. The keyword Export marks a format that the host offers for
// export; it names no format.
std::vector<std::string> AcceptedNames(const OutputFormat& format) {
  std::vector<std::string> names = format.names;
  for (const std::wstring& keyword : format.create()->GetKeywords()) {
    const std::string name = Upper(minihost::ToUtf8(keyword));
    if (name != "EXPORT" && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  return names;
}

}  // namespace

const std::vector<OutputFormat>& OutputFormats() {
  static const std::vector<OutputFormat> formats = {
      {"JPEG", {"JPEG", "JFIF"}, "jpg", L"jfif", &Create<CreatableGridCoverageFormatJFIF>},
      {"PNG", {"PNG"}, "png", L"PNG", &Create<CreatableGridCoverageFormatPNG>},
  };
  return formats;
}

const OutputFormat* FormatNamed(const std::string& name) {
  for (const OutputFormat& format : OutputFormats()) {
    const std::vector<std::string> names = AcceptedNames(format);
    if (std::find(names.begin(), names.end(), Upper(name)) != names.end()) return &format;
  }
  return nullptr;
}

const OutputFormat* FormatFromExtension(const std::string& path) {
  const std::string::size_type slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string::size_type dot = name.find_last_of('.');
  if (dot == std::string::npos || dot == 0) return nullptr;
  const std::string extension = Upper(name.substr(dot + 1));
  if (extension == "JPG" || extension == "JPEG" || extension == "JFIF") return FormatNamed("JPEG");
  if (extension == "PNG") return FormatNamed("PNG");
  return nullptr;
}

std::string AcceptedFormatNames() {
  std::string text;
  for (const OutputFormat& format : OutputFormats()) {
    for (const std::string& name : AcceptedNames(format)) text += (text.empty() ? "" : ", ") + name;
  }
  return text;
}

bool ParameterBounds(const OutputFormat& format, const std::wstring& name, unsigned long& min,
                     unsigned long& max) {
  for (const auto& definition :
       format.create()->GetParameterDefinitions(boost::shared_ptr<tgrid::GriddedDataSource>())) {
    if (definition.name != name) continue;
    const auto low = definition.constraints.find(L"Min"), high = definition.constraints.find(L"Max");
    if (low == definition.constraints.end() || high == definition.constraints.end()) return false;
    const unsigned long* lowValue = boost::any_cast<unsigned long>(&low->second);
    const unsigned long* highValue = boost::any_cast<unsigned long>(&high->second);
    if (lowValue == nullptr || highValue == nullptr) return false;
    min = *lowValue;
    max = *highValue;
    return true;
  }
  return false;
}

bool TakesUnsignedLong(const tamsor::raster::CreatableGridCoverageFormat::ParameterDefinition& definition) {
  return definition.type == exportformats::kUnsignedLongParameter;
}
