#pragma once
// Text that any XML 1.0 parser accepts, and a serializer of GDAL's XML trees
// that keeps every character of the text it holds.

#include <string>

struct CPLXMLNode;

namespace minihost {

// bytes as well-formed UTF-8 holding only characters XML 1.0 allows: an
// invalid sequence, and a character XML forbids (controls other than tab, line
// feed and carriage return, U+FFFE, U+FFFF), become U+FFFD. Everything else,
// leading and trailing spaces included, is kept.
std::string XmlSafeText(const std::string& bytes);

// The tree as XML text, indented as GDAL writes its .aux.xml files, without an
// XML declaration. Unlike CPLSerializeXMLTree it writes leading and trailing
// white space of text, and tabs and line breaks of attribute values, as
// character references, so that a parser (GDAL's included) reads them back.
// Runs in time linear in the size of the tree.
std::string SerializeXmlTree(const CPLXMLNode* root);

}  // namespace minihost
