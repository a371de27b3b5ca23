/*
 * Turns name and text pairs into the payload of a JPEG Exif segment: a six-byte header, then a
 * little-endian TIFF structure. ExifSegmentPayload looks each name up in one of two tag tables,
 * has Encode turn the text into typed bytes, and sorts the fields into three groups: IFD0, Exif
 * and GPS. Directory then lays out each group, once to measure it and once more, for the first,
 * after the pointers to the others are known. Items that can't be written leave the rest
 * unaffected, and several of the cases add a warning for the caller.
 */
#include "minihost/jpegfile/ExifSegment.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <sstream>

namespace minihost {

namespace {

// TIFF field types; Ignored marks tags GDAL reads but never writes.
enum Type : uint16_t {
  // Apart from this one, the values are the type codes Directory writes into the file, so they
  // can't be renumbered.
  Ignored = 0,
  Byte = 1,
  Ascii = 2,
  Short = 3,
  Long = 4,
  Rational = 5,
  Undefined = 7,
  SRational = 10
};

// For Ascii tags count includes the terminating zero: 20 for a date and time of 19 characters.
struct TagInfo {
  uint16_t tag;
  Type type;
  uint32_t count;  // 0: as many as the value gives
  const char* name;
};

// GDAL's names of the tags of IFD0 and the Exif IFD.
const TagInfo kImageTags[] = {
    {0x102, Ignored, 0, "EXIF_BitsPerSample"},
    {0x103, Ignored, 0, "EXIF_Compression"},
    {0x106, Ignored, 0, "EXIF_PhotometricInterpretation"},
    {0x10A, Ignored, 0, "EXIF_Fill_Order"},
    {0x10D, Ascii, 0, "EXIF_Document_Name"},
    {0x10E, Ascii, 0, "EXIF_ImageDescription"},
    {0x10F, Ascii, 0, "EXIF_Make"},
    {0x110, Ascii, 0, "EXIF_Model"},
    {0x111, Ignored, 0, "EXIF_StripOffsets"},
    {0x112, Short, 1, "EXIF_Orientation"},
    {0x115, Ignored, 0, "EXIF_SamplesPerPixel"},
    {0x116, Ignored, 0, "EXIF_RowsPerStrip"},
    {0x117, Ignored, 0, "EXIF_StripByteCounts"},
    {0x11A, Rational, 1, "EXIF_XResolution"},
    {0x11B, Rational, 1, "EXIF_YResolution"},
    {0x11C, Ignored, 0, "EXIF_PlanarConfiguration"},
    {0x128, Short, 1, "EXIF_ResolutionUnit"},
    {0x12D, Short, 768, "EXIF_TransferFunction"},
    {0x131, Ascii, 0, "EXIF_Software"},
    {0x132, Ascii, 20, "EXIF_DateTime"},
    {0x13B, Ascii, 0, "EXIF_Artist"},
    {0x13E, Rational, 2, "EXIF_WhitePoint"},
    {0x13F, Rational, 6, "EXIF_PrimaryChromaticities"},
    {0x156, Ignored, 0, "EXIF_Transfer_Range"},
    {0x200, Ignored, 0, "EXIF_JPEG_Proc"},
    {0x201, Ignored, 0, "EXIF_JPEGInterchangeFormat"},
    {0x202, Ignored, 0, "EXIF_JPEGInterchangeFormatLength"},
    {0x211, Rational, 3, "EXIF_YCbCrCoefficients"},
    {0x212, Ignored, 0, "EXIF_YCbCrSubSampling"},
    {0x213, Short, 1, "EXIF_YCbCrPositioning"},
    {0x214, Rational, 6, "EXIF_ReferenceBlackWhite"},
    {0x2BC, Ascii, 0, "EXIF_XmlPacket"},
    {0x828D, Ignored, 0, "EXIF_CFA_Repeat_Pattern_Dim"},
    {0x828E, Ignored, 0, "EXIF_CFA_Pattern"},
    {0x828F, Ignored, 0, "EXIF_Battery_Level"},
    {0x8298, Ascii, 0, "EXIF_Copyright"},
    {0x829A, Rational, 1, "EXIF_ExposureTime"},
    {0x829D, Rational, 1, "EXIF_FNumber"},
    {0x83BB, Ignored, 0, "EXIF_IPTC/NAA"},
    {0x8773, Ignored, 0, "EXIF_Inter_Color_Profile"},
    {0x8822, Short, 1, "EXIF_ExposureProgram"},
    {0x8824, Ascii, 0, "EXIF_SpectralSensitivity"},
    {0x8827, Short, 0, "EXIF_ISOSpeedRatings"},
    {0x8828, Undefined, 0, "EXIF_OECF"},
    {0x8830, Short, 1, "EXIF_SensitivityType"},
    {0x8831, Long, 1, "EXIF_StandardOutputSensitivity"},
    {0x8832, Long, 1, "EXIF_RecommendedExposureIndex"},
    {0x8833, Long, 1, "EXIF_ISOSpeed"},
    {0x8834, Long, 1, "EXIF_ISOSpeedLatitudeyyy"},
    {0x8835, Long, 1, "EXIF_ISOSpeedLatitudezzz"},
    {0x9000, Undefined, 4, "EXIF_ExifVersion"},
    {0x9003, Ascii, 20, "EXIF_DateTimeOriginal"},
    {0x9004, Ascii, 20, "EXIF_DateTimeDigitized"},
    {0x9010, Ascii, 7, "EXIF_OffsetTime"},
    {0x9011, Ascii, 7, "EXIF_OffsetTimeOriginal"},
    {0x9012, Ascii, 7, "EXIF_OffsetTimeDigitized"},
    {0x9101, Undefined, 4, "EXIF_ComponentsConfiguration"},
    {0x9102, Rational, 1, "EXIF_CompressedBitsPerPixel"},
    {0x9201, SRational, 1, "EXIF_ShutterSpeedValue"},
    {0x9202, Rational, 1, "EXIF_ApertureValue"},
    {0x9203, SRational, 1, "EXIF_BrightnessValue"},
    {0x9204, SRational, 1, "EXIF_ExposureBiasValue"},
    {0x9205, Rational, 1, "EXIF_MaxApertureValue"},
    {0x9206, Rational, 1, "EXIF_SubjectDistance"},
    {0x9207, Short, 1, "EXIF_MeteringMode"},
    {0x9208, Short, 1, "EXIF_LightSource"},
    {0x9209, Short, 1, "EXIF_Flash"},
    {0x920A, Rational, 1, "EXIF_FocalLength"},
    {0x9214, Short, 0, "EXIF_SubjectArea"},
    {0x927C, Undefined, 0, "EXIF_MakerNote"},
    {0x9286, Undefined, 0, "EXIF_UserComment"},
    {0x9290, Ascii, 0, "EXIF_SubSecTime"},
    {0x9291, Ascii, 0, "EXIF_SubSecTime_Original"},
    {0x9292, Ascii, 0, "EXIF_SubSecTime_Digitized"},
    {0xA000, Undefined, 4, "EXIF_FlashpixVersion"},
    {0xA001, Short, 1, "EXIF_ColorSpace"},
    {0xA002, Long, 1, "EXIF_PixelXDimension"},
    {0xA003, Long, 1, "EXIF_PixelYDimension"},
    {0xA004, Ascii, 13, "EXIF_RelatedSoundFile"},
    {0xA20B, Rational, 1, "EXIF_FlashEnergy"},
    {0xA20C, Undefined, 0, "EXIF_SpatialFrequencyResponse"},
    {0xA20E, Rational, 1, "EXIF_FocalPlaneXResolution"},
    {0xA20F, Rational, 1, "EXIF_FocalPlaneYResolution"},
    {0xA210, Short, 1, "EXIF_FocalPlaneResolutionUnit"},
    {0xA214, Short, 2, "EXIF_SubjectLocation"},
    {0xA215, Rational, 1, "EXIF_ExposureIndex"},
    {0xA217, Short, 1, "EXIF_SensingMethod"},
    {0xA300, Undefined, 1, "EXIF_FileSource"},
    {0xA301, Undefined, 1, "EXIF_SceneType"},
    {0xA302, Undefined, 0, "EXIF_CFAPattern"},
    {0xA401, Short, 1, "EXIF_CustomRendered"},
    {0xA402, Short, 1, "EXIF_ExposureMode"},
    {0xA403, Short, 1, "EXIF_WhiteBalance"},
    {0xA404, Rational, 1, "EXIF_DigitalZoomRatio"},
    {0xA405, Short, 1, "EXIF_FocalLengthIn35mmFilm"},
    {0xA406, Short, 1, "EXIF_SceneCaptureType"},
    {0xA407, Rational, 1, "EXIF_GainControl"},
    {0xA408, Short, 1, "EXIF_Contrast"},
    {0xA409, Short, 1, "EXIF_Saturation"},
    {0xA40A, Short, 1, "EXIF_Sharpness"},
    {0xA40B, Undefined, 0, "EXIF_DeviceSettingDescription"},
    {0xA40C, Short, 1, "EXIF_SubjectDistanceRange"},
    {0xA420, Ascii, 33, "EXIF_ImageUniqueID"},
    {0xA430, Ascii, 0, "EXIF_CameraOwnerName"},
    {0xA431, Ascii, 0, "EXIF_BodySerialNumber"},
    {0xA432, Rational, 4, "EXIF_LensSpecification"},
    {0xA433, Ascii, 0, "EXIF_LensMake"},
    {0xA434, Ascii, 0, "EXIF_LensModel"},
    {0xA435, Ascii, 0, "EXIF_LensSerialNumber"},
};

// GDAL's names of the tags of the GPS IFD.
const TagInfo kGpsTags[] = {
    {0x00, Byte, 4, "EXIF_GPSVersionID"},
    {0x01, Ascii, 2, "EXIF_GPSLatitudeRef"},
    {0x02, Rational, 3, "EXIF_GPSLatitude"},
    {0x03, Ascii, 2, "EXIF_GPSLongitudeRef"},
    {0x04, Rational, 3, "EXIF_GPSLongitude"},
    {0x05, Byte, 1, "EXIF_GPSAltitudeRef"},
    {0x06, Rational, 1, "EXIF_GPSAltitude"},
    {0x07, Rational, 3, "EXIF_GPSTimeStamp"},
    {0x08, Ascii, 0, "EXIF_GPSSatellites"},
    {0x09, Ascii, 2, "EXIF_GPSStatus"},
    {0x0a, Ascii, 2, "EXIF_GPSMeasureMode"},
    {0x0b, Rational, 1, "EXIF_GPSDOP"},
    {0x0c, Ascii, 2, "EXIF_GPSSpeedRef"},
    {0x0d, Rational, 1, "EXIF_GPSSpeed"},
    {0x0e, Ascii, 2, "EXIF_GPSTrackRef"},
    {0x0f, Rational, 1, "EXIF_GPSTrack"},
    {0x10, Ascii, 2, "EXIF_GPSImgDirectionRef"},
    {0x11, Rational, 1, "EXIF_GPSImgDirection"},
    {0x12, Ascii, 0, "EXIF_GPSMapDatum"},
    {0x13, Ascii, 2, "EXIF_GPSDestLatitudeRef"},
    {0x14, Rational, 3, "EXIF_GPSDestLatitude"},
    {0x15, Ascii, 2, "EXIF_GPSDestLongitudeRef"},
    {0x16, Rational, 3, "EXIF_GPSDestLongitude"},
    {0x17, Ascii, 2, "EXIF_GPSDestBearingRef"},
    {0x18, Rational, 1, "EXIF_GPSDestBearing"},
    {0x19, Ascii, 2, "EXIF_GPSDestDistanceRef"},
    {0x1a, Rational, 1, "EXIF_GPSDestDistance"},
    {0x1b, Undefined, 0, "EXIF_GPSProcessingMethod"},
    {0x1c, Undefined, 0, "EXIF_GPSAreaInformation"},
    {0x1d, Ascii, 11, "EXIF_GPSDateStamp"},
    {0x1e, Short, 1, "EXIF_GPSDifferential"},
    {0x1f, Rational, 1, "EXIF_GPSHPositioningError"},
};

// Copyright, though numbered high, belongs to IFD0; later tags to the Exif IFD.
constexpr uint16_t kLastImageTag = 0x8298;
constexpr uint16_t kExifIfdPointer = 0x8769, kGpsIfdPointer = 0x8825;
constexpr size_t kHeaderSize = 6;          // "Exif\0\0"
// The length field holds at most 65535 and includes its own two bytes, which leaves 65533.
constexpr size_t kLargestPayload = 65533;  // a segment's length field counts itself

// count is in units of the type, not in bytes: three Rationals have count 3 and 24 bytes of value.
struct Field {
  uint16_t tag;
  Type type;
  uint32_t count;
  std::string value;  // count values, little-endian
};

// Compares without regard to case and needs both strings to end together, so a mere prefix doesn't
// match.
bool SameName(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  }
  return i == a.size() && b[i] == '\0';
}

// The caller picks the table because GPS tags have a number space of their own, starting at 0.
// Ignored tags are found as well, so null means the name is unknown.
const TagInfo* Find(const std::string& name, bool gps) {
  const TagInfo* first = gps ? std::begin(kGpsTags) : std::begin(kImageTags);
  const TagInfo* last = gps ? std::end(kGpsTags) : std::end(kImageTags);
  for (const TagInfo* info = first; info != last; ++info) {
    if (SameName(name, info->name)) return info;
  }
  return nullptr;
}

// Writes byte by byte, low byte first, so the output doesn't depend on the processor's byte order;
// bits above the lowest 16 are dropped.
void Put16(std::string& out, uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void Put32(std::string& out, uint32_t value) {
  // Low half first: 0x00010002 comes out as 02 00 01 00.
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Splits at runs of whitespace; blank or empty text gives no words, which callers see as a count
// of zero.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// GDAL's text of bytes: words "0xA", "0xAB" or "00", else the text itself.
std::string BytesOf(const std::string& text, bool& asHex) {
  std::string bytes;
  asHex = false;
  for (const std::string& word : Words(text)) {
    if (word == "00") {
      bytes += '\0';
    } else if (word.size() >= 3 && word.size() <= 4 && word[0] == '0' && word[1] == 'x' &&
               HexDigit(word[2]) >= 0 && (word.size() == 3 || HexDigit(word[3]) >= 0)) {
      // One digit stands for itself, two form a byte: "0xA" gives 10 and "0x4A" gives 4 * 16 + 10
      // = 74.
      bytes += static_cast<char>(word.size() == 3 ? HexDigit(word[2])
                                                  : HexDigit(word[2]) * 16 + HexDigit(word[3]));
    } else {
      // A single word of another form makes the whole text literal: "0x41 abc" comes back as those
      // eight characters, and the byte already decoded is dropped.
      return text;
    }
  }
  // Text without words also counts as literal and is returned unchanged.
  asHex = !bytes.empty();
  return asHex ? bytes : text;
}

// A number as a fraction, the way GDAL writes one: exact for whole numbers,
// else scaled to the largest denominator or numerator that holds it.
void PutFraction(std::string& out, double value, bool isSigned, bool& legal) {
  // The starting value 0/1 is what gets written for NaN or for a negative number in an unsigned
  // field, so the output grows by eight bytes in either case.
  uint32_t numerator = 0, denominator = 1;
  legal = !std::isnan(value) && (isSigned || value >= 0);
  if (legal) {
    // Signed fractions stop at 2147483647 so that numerator and denominator both fit a signed
    // 32-bit value.
    const double top = isSigned ? std::numeric_limits<int32_t>::max() : std::numeric_limits<uint32_t>::max();
    const double magnitude = std::fabs(value);
    uint32_t n, d;
    if (magnitude <= top && magnitude == std::floor(magnitude)) {
      n = static_cast<uint32_t>(magnitude);
      d = 1;
    } else if (magnitude < 1.0) {
      // 0.5 unsigned becomes 2147483647 / 4294967295: the product is cut off, not rounded.
      n = static_cast<uint32_t>(magnitude * top);
      d = static_cast<uint32_t>(top);
    } else {
      // 2.8 unsigned becomes 4294967295 / 1533916891: the numerator is fixed at the top and the
      // denominator carries the value.
      n = static_cast<uint32_t>(top);
      d = static_cast<uint32_t>(top / magnitude);
    }
    // The sign goes into the numerator in two's complement, so -1 is stored as 0xFFFFFFFF over 1.
    // Negating in 64 bits keeps the unsigned n from wrapping first.
    numerator = value < 0 ? static_cast<uint32_t>(-static_cast<int64_t>(n)) : n;
    denominator = d;
  }
  Put32(out, numerator);
  Put32(out, denominator);
}

void WarnOfCount(const TagInfo& info, size_t given, std::vector<std::string>& warnings) {
  // Tags with count 0 take as many values as the text gives, so no number of them is wrong.
  if (info.count == 0 || given == info.count) return;
  warnings.push_back(given > info.count ? std::string("EXIF: the value of ") + info.name + " is truncated"
                                        : std::string("EXIF: ") + info.name + " needs " +
                                              std::to_string(info.count) + " values; the rest are zeros");
}

// Fills field from text according to the tag's type and returns false when there is nothing to
// write. The numeric cases append to field.value, so the caller must pass a fresh Field each time.
// A wrong number of values leads to a warning and a cut or filled-up field, not to a refusal.
bool Encode(const TagInfo& info, const std::string& text, Field& field, std::vector<std::string>& warnings) {
  field.tag = info.tag;
  field.type = info.type;
  switch (info.type) {
    case Ascii: {
      std::string value = text;
      // The + 1 is the terminating zero. With count 20, 19 characters fit, while 20 are cut to 19
      // with a warning.
      if (info.count != 0 && value.size() + 1 > info.count) {
        warnings.push_back(std::string("EXIF: the value of ") + info.name + " is truncated");
        value.resize(info.count - 1);
      } else if (info.count != 0) {
        // Short text is padded with spaces to the fixed length without a warning: with count 7,
        // "+1:00" gets one space and then the zero.
        value.resize(info.count - 1, ' ');
      }
      field.value = value + '\0';
      field.count = static_cast<uint32_t>(field.value.size());
      return true;
    }
    case Byte:
    case Undefined: {
      bool asHex;
      std::string bytes = BytesOf(text, asHex);
      // A user comment in plain text: eight bytes of zeros name its character code undefined.
      if (info.tag == 0x9286 && !asHex) bytes = std::string(8, '\0') + bytes;
      WarnOfCount(info, bytes.size(), warnings);
      // Missing bytes become zeros and extra ones are cut, as the warning just before says.
      if (info.count != 0) bytes.resize(info.count, '\0');
      field.value = bytes;
      field.count = static_cast<uint32_t>(bytes.size());
      // Can be empty only for a tag without a fixed count, as the resize fills the others.
      return !bytes.empty();
    }
    case Short:
    case Long: {
      const std::vector<std::string> words = Words(text);
      WarnOfCount(info, words.size(), warnings);
      field.count = info.count != 0 ? info.count : static_cast<uint32_t>(words.size());
      for (uint32_t i = 0; i < field.count; ++i) {
        // A word that doesn't start with a number reads as 0, and so does a missing one.
        const uint32_t value = i < words.size() ? static_cast<uint32_t>(std::atol(words[i].c_str())) : 0;
        if (info.type == Short) {
          // Keeps the low 16 bits, so 70000 would be stored as 4464.
          Put16(field.value, value & 0xFFFF);
        } else {
          Put32(field.value, value);
        }
      }
      return field.count != 0;
    }
    case Rational:
    case SRational: {
      const std::vector<std::string> words = Words(text);
      WarnOfCount(info, words.size(), warnings);
      field.count = info.count != 0 ? info.count : static_cast<uint32_t>(words.size());
      for (uint32_t i = 0; i < field.count; ++i) {
        // A missing value is written as the fraction 0/1.
        const char* word = i < words.size() ? words[i].c_str() : "0";
        // Accepts values in parentheses such as "(0.5)"; strtod stops by itself at the closing
        // one.
        if (*word == '(') ++word;
        const double value = std::strtod(word, nullptr);
        bool legal;
        PutFraction(field.value, value, info.type == SRational, legal);
        // The field is kept, with 0/1 in this place, so its other values and its count still hold.
        if (!legal) warnings.push_back(std::string("EXIF: ") + word + " is not a value of " + info.name);
      }
      return field.count != 0;
    }
    // The caller skips such an item without a warning.
    case Ignored:
      break;
  }
  return false;
}

// One IFD at offset (from the TIFF header), its values after it.
std::string Directory(const std::vector<Field>& fields, uint32_t offset) {
  std::string entries, values;
  // Two bytes of entry count, 12 for each entry and 4 for the next-IFD offset come before the
  // values: two fields at offset 8 put them at 8 + 2 + 24 + 4 = 38. The total size doesn't depend
  // on offset, which is what makes measuring with a first call possible.
  const uint32_t valuesAt = offset + 2 + 12 * static_cast<uint32_t>(fields.size()) + 4;
  Put16(entries, static_cast<uint32_t>(fields.size()));
  for (const Field& field : fields) {
    Put16(entries, field.tag);
    Put16(entries, field.type);
    Put32(entries, field.count);
    // Up to four bytes sit in the entry itself, first byte first and filled with zeros: a Short of
    // 1 gives 01 00 00 00.
    if (field.value.size() <= 4) {
      entries += field.value + std::string(4 - field.value.size(), '\0');
    } else {
      // Larger values are replaced by their offset from the TIFF header, taken before this value
      // is added.
      Put32(entries, valuesAt + static_cast<uint32_t>(values.size()));
      values += field.value;
      // Since the part before the values has an even size as well, a directory at an even offset
      // also ends at one, and the directory after it starts there.
      if (values.size() % 2 != 0) values += '\0';  // values start on a word boundary
    }
  }
  Put32(entries, 0);  // no next IFD
  return entries + values;
}

// TIFF wants the entries of an IFD in ascending tag order. The stable sort keeps fields with the
// same tag in the order they were given; neither is dropped.
void SortByTag(std::vector<Field>& fields) {
  std::stable_sort(fields.begin(), fields.end(),
                   [](const Field& a, const Field& b) { return a.tag < b.tag; });
}

}  // namespace

std::string ExifSegmentPayload(const std::vector<std::pair<std::string, std::string>>& items,
                               std::vector<std::string>& warnings) {
  // One list for each IFD: a GPS name decides by its prefix, and other tags are split by number at
  // kLastImageTag.
  std::vector<Field> image, exif, gps;
  for (const auto& item : items) {
    // The first eight characters select the table in any case, so "exif_gpslatitude" is looked up
    // among the GPS tags.
    const bool isGps = item.first.size() >= 8 && SameName(item.first.substr(0, 8), "EXIF_GPS");
    const TagInfo* info = Find(item.first, isGps);
    if (info == nullptr) {
      warnings.push_back("EXIF: " + item.first + " is not a tag GDAL writes; it stays in the .aux.xml only");
      continue;
    }
    Field field;
    if (!Encode(*info, item.second, field, warnings)) continue;
    (isGps ? gps : info->tag <= kLastImageTag ? image : exif).push_back(field);
  }
  // An empty result tells the caller that there is no segment to write.
  if (image.empty() && exif.empty() && gps.empty()) return std::string();
  SortByTag(image);
  SortByTag(exif);
  SortByTag(gps);
  // The pointers to the Exif and GPS IFDs sort after every IFD0 tag; their
  // values are patched once the offsets are known.
  const size_t pointers = (exif.empty() ? 0 : 1) + (gps.empty() ? 0 : 1);
  std::vector<Field> first = image;
  // Four bytes of zeros hold the place. The value stays inside its entry both before and after
  // patching, so the size measured below remains right. Exif is added before GPS to keep the tags
  // ascending.
  if (!exif.empty()) first.push_back({kExifIfdPointer, Long, 1, std::string(4, '\0')});
  if (!gps.empty()) first.push_back({kGpsIfdPointer, Long, 1, std::string(4, '\0')});
  // "II" declares little-endian order, 42 is TIFF's fixed mark, and 8 is the offset of IFD0, right
  // after this eight-byte header.
  std::string tiff = "II";
  Put16(tiff, 42);
  Put32(tiff, 8);
  // A measuring pass whose text is thrown away. With one inline tag and one pointer it gives 2 +
  // 24 + 4 = 30 bytes, so the next IFD starts at 38.
  const uint32_t firstSize = static_cast<uint32_t>(Directory(first, 8).size());
  uint32_t next = 8 + firstSize;
  if (!exif.empty()) {
    // Counting back from the end finds the Exif pointer: second to last when a GPS pointer follows
    // it, otherwise last. The clear is needed because Put32 appends.
    first[first.size() - pointers].value.clear();
    Put32(first[first.size() - pointers].value, next);
    next += static_cast<uint32_t>(Directory(exif, next).size());
  }
  if (!gps.empty()) {
    // The GPS pointer was added last; next has already moved past the Exif IFD if there is one.
    first.back().value.clear();
    Put32(first.back().value, next);
  }
  tiff += Directory(first, 8);
  // tiff starts at the TIFF header, so its size here equals the offset patched into the pointer.
  // That holds as long as Exif is written before GPS, the order in which the offsets were
  // computed.
  if (!exif.empty()) tiff += Directory(exif, static_cast<uint32_t>(tiff.size()));
  if (!gps.empty()) tiff += Directory(gps, static_cast<uint32_t>(tiff.size()));
  if (kHeaderSize + tiff.size() > kLargestPayload) {
    warnings.push_back("EXIF: the items need " + std::to_string(kHeaderSize + tiff.size()) +
                       " bytes, more than one JPEG segment holds; they stay in the .aux.xml only");
    return std::string();
  }
  // The length is passed because the literal contains zeros, at which a plain conversion would
  // stop. The header goes on last, since the offsets count from the TIFF header behind it.
  return std::string("Exif\0\0", kHeaderSize) + tiff;
}

}  // namespace minihost
