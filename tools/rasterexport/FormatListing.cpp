#include "FormatListing.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Formats.h"
#include "minihost/base/Utf8.h"

namespace {

std::string AnyText(const boost::any& value) {
  if (const unsigned long* u = boost::any_cast<unsigned long>(&value)) return std::to_string(*u);
  if (const bool* b = boost::any_cast<bool>(&value)) return *b ? "true" : "false";
  if (const std::wstring* w = boost::any_cast<std::wstring>(&value)) return minihost::ToUtf8(*w);
  return value.empty() ? "(none)" : "(value)";
}

void PrintFormat(FILE* out, const char* name, tamsor::raster::CreatableGridCoverageFormat& format) {
  std::fprintf(out, "%s\n  keywords:", name);
  const std::vector<std::wstring> keywords = format.GetKeywords();
  if (keywords.empty()) std::fprintf(out, " (none)");
  for (const std::wstring& keyword : keywords) std::fprintf(out, " %s", minihost::ToUtf8(keyword).c_str());
  std::fprintf(out, "\n  parameters:");
  const auto definitions = format.GetParameterDefinitions(boost::shared_ptr<tgrid::GriddedDataSource>());
  if (definitions.empty()) std::fprintf(out, " (none)");
  std::fprintf(out, "\n");
  for (const auto& definition : definitions) {
    std::fprintf(out, "    %s (type %d) default %s", minihost::ToUtf8(definition.name).c_str(),
                 static_cast<int>(definition.type), AnyText(definition.defaultValue).c_str());
    for (const auto& constraint : definition.constraints)
      std::fprintf(out, ", %s %s", minihost::ToUtf8(constraint.first).c_str(),
                   AnyText(constraint.second).c_str());
    std::fprintf(out, "\n");
  }
}

}  // namespace

void PrintFormats(FILE* out) {
  for (const OutputFormat& format : OutputFormats()) PrintFormat(out, format.name, *format.create());
}
