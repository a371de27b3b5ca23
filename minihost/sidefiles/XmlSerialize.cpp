// SerializeXmlTree: GDAL's XML trees written so that every character of their
// text reads back.

#include <cpl_minixml.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "minihost/sidefiles/XmlText.h"

namespace minihost {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void AppendReference(char c, std::string& out) {
  out += "&#";
  out += std::to_string(static_cast<unsigned char>(c));
  out += ';';
}

// Escapes markup; white space at either end of a text (which parsers drop),
// carriage returns (which they turn into line feeds) and, in attribute values,
// tabs and line feeds (which they turn into spaces) become character references.
void AppendEscaped(const char* text, bool attribute, std::string& out) {
  const std::string value = XmlSafeText(text != nullptr ? text : "");
  size_t first = 0;
  while (first < value.size() && IsSpace(value[first])) ++first;
  size_t end = value.size();
  while (end > first && IsSpace(value[end - 1])) --end;
  for (size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    const bool edge = i < first || i >= end;
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (attribute && c == '"') {
      out += "&quot;";
    } else if (c == '\r' || (IsSpace(c) && (edge || (attribute && c != ' ')))) {
      AppendReference(c, out);
    } else {
      out += c;
    }
  }
}

// An XML name of ASCII characters, as every name GDAL writes is. A document
// loaded by CPL's lenient parser may hold others, which no strict parser
// accepts: such elements and attributes are left out.
bool IsAsciiXmlName(const char* name) {
  if (name == nullptr) return false;
  auto start = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == ':'; };
  if (!start(name[0])) return false;
  for (const char* c = name + 1; *c != '\0'; ++c) {
    if (!start(*c) && !std::isdigit(static_cast<unsigned char>(*c)) && *c != '-' && *c != '.') return false;
  }
  return true;
}

void AppendNode(const CPLXMLNode* node, int depth, std::string& out) {
  const std::string indent(static_cast<size_t>(depth) * 2, ' ');
  if (node->eType == CXT_Text) {
    out += indent;
    AppendEscaped(node->pszValue, false, out);
    out += '\n';
    return;
  }
  // Comments and literals carry nothing GDAL reads; elements need a valid name.
  if (node->eType != CXT_Element || !IsAsciiXmlName(node->pszValue)) return;
  out += indent + '<' + node->pszValue;
  const CPLXMLNode* child = node->psChild;
  std::vector<std::string> written;
  for (; child != nullptr && child->eType == CXT_Attribute; child = child->psNext) {
    if (!IsAsciiXmlName(child->pszValue) ||
        std::find(written.begin(), written.end(), child->pszValue) != written.end()) {
      continue;  // an attribute name twice is malformed too: the first stays
    }
    written.push_back(child->pszValue);
    out += ' ';
    out += child->pszValue;
    out += "=\"";
    if (child->psChild != nullptr) AppendEscaped(child->psChild->pszValue, true, out);
    out += '"';
  }
  if (child == nullptr) {
    out += " />\n";
    return;
  }
  if (child->eType == CXT_Text && child->psNext == nullptr) {
    out += '>';
    AppendEscaped(child->pszValue, false, out);
    out += "</" + std::string(node->pszValue) + ">\n";
    return;
  }
  out += ">\n";
  for (; child != nullptr; child = child->psNext) AppendNode(child, depth + 1, out);
  out += indent + "</" + node->pszValue + ">\n";
}

}  // namespace

std::string SerializeXmlTree(const CPLXMLNode* root) {
  std::string out;
  if (root != nullptr) AppendNode(root, 0, out);
  return out;
}

}  // namespace minihost
