/*
 * Builds the marker segments that carry a source's metadata and splices them into a finished JPEG
 * byte stream. SegmentsToCarry turns each non-empty part into payloads within the segment limit,
 * or leaves it out with a warning; WithSegments then adds marker and length to each payload and
 * copies the rest of the file unchanged around them. The order of the list is the order in the
 * file.
 */
#include "minihost/jpegfile/JpegSegments.h"

#include <algorithm>

#include "host/TerrException.h"
#include "minihost/jpegfile/ExifSegment.h"

namespace minihost {

namespace {

constexpr size_t kLargestPayload = 65533;  // a segment's length field counts itself
constexpr unsigned char kApp0 = 0xE0, kApp1 = 0xE1, kApp2 = 0xE2, kComment = 0xFE;
const char kXmpNamespace[] = "http://ns.adobe.com/xap/1.0/";  // and its NUL
const char kIccName[] = "ICC_PROFILE";                        // and its NUL
// Name with its NUL (12 bytes), chunk number and chunk count come off each payload, leaving 65519
// bytes of profile.
constexpr size_t kIccChunk = kLargestPayload - sizeof kIccName - 2;
// Number and count are one byte each and numbering starts at 1, so 255 is the limit.
constexpr size_t kIccChunks = 255;

void AddIccProfile(const std::string& profile, std::vector<JpegSegment>& segments,
                   std::vector<std::string>& warnings) {
  // Rounds up: a profile of 70000 bytes gives 2 chunks, of 65519 and 4481 bytes.
  const size_t chunks = (profile.size() + kIccChunk - 1) / kIccChunk;
  if (chunks > kIccChunks) {
    warnings.push_back("the ICC profile of " + std::to_string(profile.size()) +
                       " bytes is larger than a JPEG holds (" + std::to_string(kIccChunk * kIccChunks) +
                       "); the file is written without it");
    return;
  }
  for (size_t i = 0; i < chunks; ++i) {
    std::string payload(kIccName, sizeof kIccName);
    payload += static_cast<char>(i + 1);
    payload += static_cast<char>(chunks);
    payload += profile.substr(i * kIccChunk, kIccChunk);
    segments.push_back({kApp2, payload});
  }
}

}  // namespace

std::vector<JpegSegment> SegmentsToCarry(const CarriedMetadata& carried, std::vector<std::string>& warnings) {
  std::vector<JpegSegment> segments;
  const EmbeddableMetadata& metadata = carried.metadata;
  if (!metadata.exif.empty()) {
    std::string exif = ExifSegmentPayload(metadata.exif, warnings);
    if (!exif.empty()) segments.push_back({kApp1, exif});
  }
  if (!metadata.xmp.empty()) {
    // The namespace and its NUL take 29 bytes, so a packet of up to 65504 bytes fits; a larger one
    // is dropped whole, not split.
    const std::string payload = std::string(kXmpNamespace, sizeof kXmpNamespace) + metadata.xmp;
    if (payload.size() <= kLargestPayload) {
      segments.push_back({kApp1, payload});
    } else {
      warnings.push_back("the XMP packet of " + std::to_string(metadata.xmp.size()) +
                         " bytes is larger than one JPEG segment holds; the file is written without it");
    }
  }
  if (!metadata.iccProfile.empty()) AddIccProfile(metadata.iccProfile, segments, warnings);
  // A comment longer than one segment continues in the next.
  for (size_t at = 0; at < carried.comment.size(); at += kLargestPayload)
    segments.push_back({kComment, carried.comment.substr(at, kLargestPayload)});
  return segments;
}

std::vector<unsigned char> WithSegments(const std::vector<unsigned char>& jpeg,
                                        const std::vector<JpegSegment>& segments, const std::wstring& what) {
  TerrException error("JpegSegments", "minihost::WithSegments");
  const size_t size = jpeg.size();
  // The size test comes first because the checks below index bytes 2 and 3 and count back from the
  // end.
  if (size < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8)
    error.Throw(__LINE__, (what + L"it is not a JPEG file.").c_str());
  if (jpeg[size - 2] != 0xFF || jpeg[size - 1] != 0xD9)
    error.Throw(__LINE__, (what + L"the JPEG file is truncated.").c_str());
  size_t at = 2;
  if (jpeg[2] == 0xFF && jpeg[3] == kApp0) {
    if (size < 6) error.Throw(__LINE__, (what + L"the JPEG file is truncated.").c_str());
    // The length counts its own two bytes but not the marker: a length of 16 puts the insertion
    // point at 20, just past APP0.
    at = 4 + (static_cast<size_t>(jpeg[4]) << 8 | jpeg[5]);
    if (at + 2 > size || jpeg[at] != 0xFF)
      error.Throw(__LINE__, (what + L"its APP0 segment is corrupt.").c_str());
  }
  size_t added = 0;
  // Marker and length take 4 bytes per segment.
  for (const JpegSegment& segment : segments) added += 4 + segment.payload.size();
  std::vector<unsigned char> out;
  out.reserve(size + added);
  out.insert(out.end(), jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(at));
  for (const JpegSegment& segment : segments) {
    // Two big-endian bytes hold this, so a payload of 65533 gives the largest value, 65535.
    const size_t length = segment.payload.size() + 2;
    out.insert(out.end(), {0xFF, segment.marker, static_cast<unsigned char>(length >> 8),
                           static_cast<unsigned char>(length & 0xFF)});
    out.insert(out.end(), segment.payload.begin(), segment.payload.end());
  }
  out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(at), jpeg.end());
  return out;
}

}  // namespace minihost
