/*
 * Describes a format's options to GDAL as XML, in two passes over one tree. The first pass asks a
 * new format object for its parameter definitions, with a null source because no image exists yet;
 * the second adds the command-line table's options that apply and were not already listed. The
 * tree is turned into text only once both are in.
 */
#include "CreationOptionList.h"

#include <cpl_conv.h>
#include <cpl_minixml.h>

#include <memory>
#include <set>

#include "CreationOptions.h"
#include "Text.h"

namespace {

// Destroying the root frees the whole tree, also when an exception leaves the function early.
struct XmlDeleter {
  void operator()(CPLXMLNode* node) const { CPLDestroyXMLNode(node); }
};

// The value of an unsigned long constraint or default as text; empty for any other type.
std::string UnsignedText(const boost::any& value) {
  // The pointer form of any_cast gives null on a type mismatch instead of throwing. The match is
  // exact: a value held as int yields empty text, and its attribute is then left out.
  const unsigned long* number = boost::any_cast<unsigned long>(&value);
  return number != nullptr ? std::to_string(*number) : std::string();
}

// The new node is attached to list, which owns it; the returned pointer is only for adding
// attributes and must not be freed.
CPLXMLNode* AddOption(CPLXMLNode* list, const std::string& name, const char* type,
                      const std::string& description) {
  CPLXMLNode* option = CPLCreateXMLNode(list, CXT_Element, "Option");
  CPLAddXMLAttributeAndValue(option, "name", name.c_str());
  CPLAddXMLAttributeAndValue(option, "type", type);
  CPLAddXMLAttributeAndValue(option, "description", description.c_str());
  return option;
}

}  // namespace

std::string CreationOptionList(const OutputFormat& format) {
  std::unique_ptr<CPLXMLNode, XmlDeleter> list(CPLCreateXMLNode(nullptr, CXT_Element, "CreationOptionList"));
  std::set<std::string> listed;
  const auto definitions =
      format.create()->GetParameterDefinitions(boost::shared_ptr<tgrid::GriddedDataSource>());
  for (const auto& definition : definitions) {
    const std::string name = Utf8(definition.name);
    // Names are stored in upper case, while table keys are looked up as they stand, so a key must
    // be upper case to count as a duplicate.
    listed.insert(Upper(name));
    const bool integer = TakesUnsignedLong(definition);
    CPLXMLNode* option =
        AddOption(list.get(), Upper(name), integer ? "int" : "string", "The " + name + " parameter");
    for (const char* limit : {"Min", "Max"}) {
      auto constraint = definition.constraints.find(Wide(limit));
      if (constraint == definition.constraints.end()) continue;
      const std::string text = UnsignedText(constraint->second);
      // The second letter tells the limits apart: 'i' in Min, 'a' in Max.
      if (!text.empty()) CPLAddXMLAttributeAndValue(option, limit[1] == 'i' ? "min" : "max", text.c_str());
    }
    const std::string defaultText = UnsignedText(definition.defaultValue);
    if (!defaultText.empty()) CPLAddXMLAttributeAndValue(option, "default", defaultText.c_str());
  }
  // The rest of the command line's -co table that applies to this format
  // (QUALITY is the module's own parameter, listed above with its bounds).
  for (const CreationOption& tableOption : CreationOptions()) {
    if (!CreationOptionAppliesTo(tableOption, format.name)) continue;
    if (listed.count(tableOption.key) != 0) continue;
    AddOption(list.get(), tableOption.key, tableOption.type, tableOption.description);
  }
  // The serialised text is a separate allocation, copied into xml before CPLFree releases it.
  char* text = CPLSerializeXMLTree(list.get());
  const std::string xml = text != nullptr ? text : "";
  CPLFree(text);
  return xml;
}
