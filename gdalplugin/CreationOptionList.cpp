#include "CreationOptionList.h"

#include <cpl_conv.h>
#include <cpl_minixml.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "Options.h"
#include "minihost/base/Utf8.h"

namespace {

struct XmlDeleter {
  void operator()(CPLXMLNode* node) const { CPLDestroyXMLNode(node); }
};

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

// The value of an unsigned long constraint or default as text; empty for any other type.
std::string UnsignedText(const boost::any& value) {
  const unsigned long* number = boost::any_cast<unsigned long>(&value);
  return number != nullptr ? std::to_string(*number) : std::string();
}

CPLXMLNode* AddOption(CPLXMLNode* list, const std::string& name, const char* type,
                      const std::string& description) {
  CPLXMLNode* option = CPLCreateXMLNode(list, CXT_Element, "Option");
  CPLAddXMLAttributeAndValue(option, "name", name.c_str());
  CPLAddXMLAttributeAndValue(option, "type", type);
  CPLAddXMLAttributeAndValue(option, "description", description.c_str());
  return option;
}

// The host's value-type code of a parameter held as unsigned long.
const int kUnsignedLongType = 2;

}  // namespace

std::string CreationOptionList(const OutputFormat& format) {
  std::unique_ptr<CPLXMLNode, XmlDeleter> list(CPLCreateXMLNode(nullptr, CXT_Element, "CreationOptionList"));
  const auto definitions =
      format.create()->GetParameterDefinitions(boost::shared_ptr<tgrid::GriddedDataSource>());
  for (const auto& definition : definitions) {
    const std::string name = minihost::ToUtf8(definition.name);
    const bool integer = definition.type == kUnsignedLongType;
    CPLXMLNode* option =
        AddOption(list.get(), Upper(name), integer ? "int" : "string", "The " + name + " parameter");
    for (const char* limit : {"Min", "Max"}) {
      auto constraint = definition.constraints.find(minihost::FromUtf8(limit));
      if (constraint == definition.constraints.end()) continue;
      const std::string text = UnsignedText(constraint->second);
      if (!text.empty()) CPLAddXMLAttributeAndValue(option, limit[1] == 'i' ? "min" : "max", text.c_str());
    }
    const std::string defaultText = UnsignedText(definition.defaultValue);
    if (!defaultText.empty()) CPLAddXMLAttributeAndValue(option, "default", defaultText.c_str());
  }
  for (const CreationPreference& preference : kCreationPreferences) {
    CPLXMLNode* option = AddOption(list.get(), preference.option, "boolean", preference.description);
    CPLAddXMLAttributeAndValue(option, "default", "YES");
  }
  char* text = CPLSerializeXMLTree(list.get());
  const std::string xml = text != nullptr ? text : "";
  CPLFree(text);
  return xml;
}
