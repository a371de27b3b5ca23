#pragma once
// The segments the host adds to a JPEG the module wrote: the source's EXIF
// (APP1 Exif), XMP (APP1, Adobe's namespace) and ICC profile (APP2
// ICC_PROFILE, split into numbered chunks as ICC.1 Annex B lays them out), and
// a comment (COM). They go right after the JFIF APP0 segment, by copying the
// file's bytes: the entropy-coded data stays as it is.

#include <string>
#include <vector>

#include "minihost/rasters/RasterMetadata.h"

namespace minihost {

struct JpegSegment {
  unsigned char marker;  // 0xE1 APP1, 0xE2 APP2, 0xFE COM
  std::string payload;   // without the marker and the length
};

// What of metadata goes into the file, and the comment (empty: none).
struct CarriedMetadata {
  EmbeddableMetadata metadata;
  std::string comment;
};

// The segments for carried, in the order they are written; warnings receives
// what cannot be carried (a part too large for the segments that hold it, an
// EXIF item GDAL does not write).
std::vector<JpegSegment> SegmentsToCarry(const CarriedMetadata& carried, std::vector<std::string>& warnings);

// jpeg with segments inserted after its APP0 segment (after SOI when it has
// none). Raises TerrError with what and the reason when jpeg does not start
// with SOI, a segment before the insertion point runs past its end or it does
// not end with EOI.
std::vector<unsigned char> WithSegments(const std::vector<unsigned char>& jpeg,
                                        const std::vector<JpegSegment>& segments, const std::wstring& what);

}  // namespace minihost
