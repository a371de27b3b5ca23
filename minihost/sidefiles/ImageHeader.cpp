/*
 * Tells a JPEG or PNG by its first byte and reads the band count straight from the header. Each
 * parser returns 0 when the structure does not hold. The kind then becomes Other, which sends
 * callers to another way of counting.
 */
#include "minihost/sidefiles/ImageHeader.h"

#include <algorithm>
#include <fstream>

#include "minihost/files/SaveSet.h"

namespace minihost {

namespace {

// The component count of the first frame header (SOFn) of a JPEG stream.
int JpegComponents(std::istream& in) {
  if (in.get() != 0xFF || in.get() != 0xD8) return 0;
  for (;;) {
    int byte = in.get();
    if (byte != 0xFF) return 0;
    int marker;
    do marker = in.get();
    while (marker == 0xFF);
    if (marker == EOF) return 0;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
    const int high = in.get(), low = in.get();
    if (low == EOF) return 0;
    // The length counts its own two bytes: 00 10 means 16, of which 14 are left to skip. Hence a
    // value below 2 is malformed.
    const int length = (high << 8) | low;
    if (length < 2) return 0;
    // C4, C8 and CC lie within the SOF range but do not start a frame.
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      in.ignore(5);  // precision, height, width
      const int components = in.get();
      return components == EOF ? 0 : components;
    }
    in.ignore(length - 2);
    if (!in) return 0;
  }
}

// The bands of a PNG from its IHDR colour type.
int PngBands(std::istream& in) {
  // Signature (8), chunk length (4), chunk type (4), width and height (8), bit depth (1), then the
  // colour type at index 25.
  unsigned char header[26];
  if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return 0;
  static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (!std::equal(signature, signature + 8, header) || !std::equal(header + 12, header + 16, "IHDR"))
    return 0;
  switch (header[25]) {
    case 0:
    case 3:
      return 1;
    case 2:
      return 3;
    case 4:
      return 2;
    case 6:
      return 4;
    default:
      return 0;
  }
}

}  // namespace

ImageHeader ReadImageHeader(const std::wstring& path) {
  ImageHeader header;
  std::ifstream in(saveset::ReadPath(path), std::ios::binary);
  // Peeking leaves the byte in the stream for the parsers. A file that cannot be read gives EOF
  // and stays Other.
  const int first = in.peek();
  if (first == 0xFF) {
    header.kind = ImageHeader::Jpeg;
    header.bands = JpegComponents(in);
  } else if (first == 0x89) {
    header.kind = ImageHeader::Png;
    header.bands = PngBands(in);
    if (header.bands == 0) header.kind = ImageHeader::Other;
  }
  if (header.kind == ImageHeader::Jpeg && header.bands == 0) header.kind = ImageHeader::Other;
  return header;
}

}  // namespace minihost
