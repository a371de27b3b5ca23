#pragma once
// What the header of a written JPEG or PNG says about it, read without a
// decoder: libjpeg-based readers, GDAL among them, refuse JPEGs over 65500
// pixels a side, and the host still has to know their bands.

#include <string>

namespace minihost {

struct ImageHeader {
  enum Kind { Other, Jpeg, Png } kind = Other;
  int bands = 0;  // the bands GDAL shows (a PNG's alpha counts); 0 when unknown
};

ImageHeader ReadImageHeader(const std::wstring& path);

}  // namespace minihost
