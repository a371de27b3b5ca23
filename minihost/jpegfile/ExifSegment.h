#pragma once
// The APP1 Exif segment of a JPEG from GDAL's EXIF_* metadata items, laid out
// as GDAL's JPEG driver writes it: a little-endian TIFF structure with IFD0
// (the image tags up to Copyright), the Exif IFD and the GPS IFD, each tag
// typed by GDAL's table of the EXIF 2.3 tags and its value parsed from GDAL's
// text form ("(0.004)", "0x30 0x32 0x33 0x30", "3 4 5").

#include <string>
#include <utility>
#include <vector>

namespace minihost {

// The segment's payload ("Exif\0\0" and the TIFF structure), empty when no
// item names a tag that can be written or the payload would not fit in one
// segment. warnings receives what is left out or changed (unknown tags,
// truncated or padded values, an oversized segment).
std::string ExifSegmentPayload(const std::vector<std::pair<std::string, std::string>>& items,
                               std::vector<std::string>& warnings);

}  // namespace minihost
