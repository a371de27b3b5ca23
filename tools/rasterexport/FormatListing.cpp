#include "FormatListing.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CreationOptions.h"
#include "Formats.h"
#include "Text.h"

namespace {

std::string AnyText(const boost::any& value) {
  if (const unsigned long* u = boost::any_cast<unsigned long>(&value)) return std::to_string(*u);
  if (const bool* b = boost::any_cast<bool>(&value)) return *b ? "true" : "false";
  if (const std::wstring* w = boost::any_cast<std::wstring>(&value)) return Utf8(*w);
  return value.empty() ? "(none)" : "(value)";
}

// The host's value-type codes, in words.
std::string TypeInWords(const tamsor::raster::CreatableGridCoverageFormat::ParameterDefinition& definition) {
  if (TakesUnsignedLong(definition)) return "a whole number (unsigned long, type 2)";
  return "a value of the host's type " + std::to_string(static_cast<int>(definition.type));
}

std::string ConstraintInWords(const std::wstring& name) {
  if (name == L"Min") return "at least";
  if (name == L"Max") return "at most";
  return Utf8(name);
}

void PrintFormat(FILE* out, const char* name, tamsor::raster::CreatableGridCoverageFormat& format) {
  std::fprintf(out, "%s\n  keywords:", name);
  const std::vector<std::wstring> keywords = format.GetKeywords();
  if (keywords.empty()) std::fprintf(out, " (none)");
  for (const std::wstring& keyword : keywords) std::fprintf(out, " %s", Utf8(keyword).c_str());
  std::fprintf(out, "\n  parameters:");
  const auto definitions = format.GetParameterDefinitions(boost::shared_ptr<tgrid::GriddedDataSource>());
  if (definitions.empty()) std::fprintf(out, " (none)");
  std::fprintf(out, "\n");
  for (const auto& definition : definitions) {
    std::fprintf(out, "    %s: %s, default %s", Utf8(definition.name).c_str(),
                 TypeInWords(definition).c_str(), AnyText(definition.defaultValue).c_str());
    // Min before Max, which the map orders first.
    for (auto constraint = definition.constraints.rbegin(); constraint != definition.constraints.rend();
         ++constraint) {
      std::fprintf(out, ", %s %s", ConstraintInWords(constraint->first).c_str(),
                   AnyText(constraint->second).c_str());
    }
    std::fprintf(out, "\n");
  }
  std::fprintf(out, "  creation options (-co):\n");
  for (const CreationOption& option : CreationOptions()) {
    if (!CreationOptionAppliesTo(option, name)) continue;
    std::fprintf(out, "    %s (%s): %s\n", option.key,
                 std::string(option.type) == "boolean" ? "YES or NO" : "a whole number", option.description);
  }
}

}  // namespace

void PrintFormats(FILE* out) {
  for (const OutputFormat& format : OutputFormats()) PrintFormat(out, format.name, *format.create());
}
