/*
 * Builds a plain-text block for each entry of OutputFormats() and writes it to the given stream.
 * PrintFormats creates a format object per entry and hands it to PrintFormat, which asks it for
 * keywords and parameter definitions and adds the creation options that apply to that name. The
 * small helpers turn host values, types and constraint names into words.
 */
#include "FormatListing.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CreationOptions.h"
#include "Formats.h"
#include "Text.h"
#include "TextWrap.h"

namespace {

// The pointer form of any_cast yields null on a type mismatch instead of throwing, so the types
// are tried in turn. A held value of another type shows as "(value)", an empty one as "(none)".
std::string AnyText(const boost::any& value) {
  if (const unsigned long* u = boost::any_cast<unsigned long>(&value)) return std::to_string(*u);
  if (const bool* b = boost::any_cast<bool>(&value)) return *b ? "true" : "false";
  if (const std::wstring* w = boost::any_cast<std::wstring>(&value)) return Utf8(*w);
  return value.empty() ? "(none)" : "(value)";
}

// The host's value types, in words.
std::string TypeInWords(const tamsor::raster::CreatableGridCoverageFormat::ParameterDefinition& definition) {
  return TakesUnsignedLong(definition) ? "a whole number" : "a value";
}

std::string ConstraintInWords(const std::wstring& name) {
  if (name == L"Min") return "at least";
  if (name == L"Max") return "at most";
  return Utf8(name);
}

// The option's key and value, "QUALITY=N" or "WORLDFILE=YES|NO", as --help shows them.
std::string KeyAndValue(const CreationOption& option) {
  return std::string(option.key) + (std::string(option.type) == "boolean" ? "=YES|NO" : "=N");
}

// The block is collected in one string and written by a single fputs at the end.
void PrintFormat(FILE* out, const char* name, tamsor::raster::CreatableGridCoverageFormat& format) {
  std::string text = std::string(name) + "\n";
  std::string keywords;
  for (const std::wstring& keyword : format.GetKeywords()) keywords += " " + Utf8(keyword);
  text += HangingLines("  keywords:", keywords.empty() ? "(none)" : keywords, 12);
  // The null source asks for definitions that depend on no particular raster.
  const auto definitions = format.GetParameterDefinitions(boost::shared_ptr<tgrid::GriddedDataSource>());
  text += definitions.empty() ? "  parameters: (none)\n" : "  parameters (--param):\n";
  for (const auto& definition : definitions) {
    std::string words = TypeInWords(definition) + ", default " + AnyText(definition.defaultValue);
    // Min before Max, which the map orders first.
    for (auto constraint = definition.constraints.rbegin(); constraint != definition.constraints.rend();
         ++constraint) {
      words += ", " + ConstraintInWords(constraint->first) + " " + AnyText(constraint->second);
    }
    const std::string head = "    " + Utf8(definition.name) + ":";
    text += HangingLines(head, words, head.size() + 1);
  }
  text += "  creation options (-co):\n";
  for (const CreationOption& option : CreationOptions()) {
    if (CreationOptionAppliesTo(option, name))
      text += HangingLines("    " + KeyAndValue(option), option.description, 24);
  }
  std::fputs(text.c_str(), out);
}

}  // namespace

void PrintFormats(FILE* out) {
  // The object from create() is a temporary that lives until PrintFormat returns, so PrintFormat
  // must not keep the reference.
  for (const OutputFormat& format : OutputFormats()) PrintFormat(out, format.name, *format.create());
}
