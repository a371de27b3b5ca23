#include "CreationOptions.h"

#include <cpl_string.h>

#include <algorithm>
#include <iterator>
#include <sstream>

#include "Formats.h"
#include "Text.h"
#include "minihost/base/Utf8.h"
#include "minihost/sidefiles/HostParameters.h"

namespace {

// A boolean creation option as GDAL's drivers read one (CPLTestBool: NO,
// FALSE, OFF and 0 are false, in any case), true only for the spellings meant
// as true (YES, TRUE, ON, 1, Y): any other text, which CPLTestBool would take
// as true, is refused.
bool ParseYesNo(const std::string& text, bool& value) {
  static const char* const kTrue[] = {"YES", "TRUE", "ON", "1", "Y"};
  const std::string upper = Upper(text);
  value = CPLTestBool(upper.c_str());
  return !value || std::find(std::begin(kTrue), std::end(kTrue), upper) != std::end(kTrue);
}

// A boolean preference's value as the host reads it; text the option does not
// take goes as it is, for the host's own message.
std::string PreferenceBoolean(const std::string& text) {
  bool wanted;
  if (!ParseYesNo(text, wanted)) return text;
  return wanted ? "true" : "false";
}

// A whole number within the bounds the JPEG format declares for its Quality.
bool ApplyQuality(const std::string& value, const std::string& where, SaveOptions& options,
                  std::string& message) {
  unsigned long low = 0, high = 0;
  ParameterBounds(*FormatNamed("JPEG"), L"Quality", low, high);
  const unsigned long quality = AllDigits(value) && value.size() <= 9 ? std::stoul(value) : 0;
  if (quality < low || quality > high) {
    message = where + " needs a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
              ", got '" + value + "'";
    return false;
  }
  options.parameters[L"Quality"] = quality;
  return true;
}

bool ApplyWorldFile(const std::string& value, const std::string& where, SaveOptions& options, std::string&) {
  // The module writes the projection file only with the world file; with no
  // world file asked for, neither is written (the coordinate system stays in
  // the .aux.xml, as with GDAL's own WORLDFILE=NO), unless -co PRJFILE=YES is
  // given too, before or after (PlanSave).
  options.preferences.push_back({"", "create_world_file", PreferenceBoolean(value), where});
  bool wanted;
  if (ParseYesNo(value, wanted) && !wanted) {
    options.preferences.push_back({"", "create_prj_file", "false", where, true});
  }
  return true;
}

bool ApplyPrjFile(const std::string& value, const std::string& where, SaveOptions& options, std::string&) {
  options.preferences.push_back({"", "create_prj_file", PreferenceBoolean(value), where});
  return true;
}

bool ApplyStatistics(const std::string& value, const std::string& where, SaveOptions& options,
                     std::string& message) {
  bool wanted;
  if (!ParseYesNo(value, wanted)) {
    message = where + ": the value must be YES or NO";
    return false;
  }
  options.parameters[minihost::kStatisticsParameter] = wanted;
  return true;
}

// OPTIMIZE and PROGRESSIVE: the later option given decides, and PROGRESSIVE
// (whose tables are always optimised) is not undone by OPTIMIZE=NO.
bool ApplyCoding(const std::string& value, const std::string& where, SaveOptions& options,
                 std::string& message, JpegRewrite coding) {
  bool wanted;
  if (!ParseYesNo(value, wanted)) {
    message = where + ": the value must be YES or NO";
    return false;
  }
  if (wanted) {
    options.rewrite = std::max(options.rewrite, coding);
  } else if (options.rewrite == coding) {
    options.rewrite = JpegRewrite::None;
  }
  return true;
}

bool ApplyOptimize(const std::string& value, const std::string& where, SaveOptions& options,
                   std::string& message) {
  return ApplyCoding(value, where, options, message, JpegRewrite::OptimizedHuffman);
}

bool ApplyProgressive(const std::string& value, const std::string& where, SaveOptions& options,
                      std::string& message) {
  return ApplyCoding(value, where, options, message, JpegRewrite::Progressive);
}

bool ApplyCarried(const std::string& value, const std::string& where, std::string& message, bool& carried) {
  if (!ParseYesNo(value, carried)) {
    message = where + ": the value must be YES or NO";
    return false;
  }
  return true;
}

bool ApplyWriteIcc(const std::string& value, const std::string& where, SaveOptions& options,
                   std::string& message) {
  return ApplyCarried(value, where, message, options.writeIcc);
}

bool ApplyExif(const std::string& value, const std::string& where, SaveOptions& options,
               std::string& message) {
  return ApplyCarried(value, where, message, options.writeExif);
}

bool ApplyXmp(const std::string& value, const std::string& where, SaveOptions& options,
              std::string& message) {
  return ApplyCarried(value, where, message, options.writeXmp);
}

bool ApplyComment(const std::string& value, const std::string&, SaveOptions& options, std::string&) {
  options.comment = value;
  return true;
}

}  // namespace

const std::vector<CreationOption>& CreationOptions() {
  static const std::vector<CreationOption> table = {
      {"QUALITY", "int", "JPEG", "JPEG quality, 1 to 100 (default 87; gdal_translate's is 75)",
       &ApplyQuality},
      {"WORLDFILE", "boolean", "JPEG PNG",
       "write the world file (NO also leaves out the projection file unless PRJFILE=YES; default YES)",
       &ApplyWorldFile},
      {"PRJFILE", "boolean", "JPEG PNG",
       "write the projection file (default YES); it comes with the world file: WORLDFILE=NO PRJFILE=YES "
       "writes both",
       &ApplyPrjFile},
      {"STATISTICS", "boolean", "JPEG PNG",
       "NO leaves the statistics out of the .aux.xml, everything else stays (--no-stats; default YES)",
       &ApplyStatistics},
      {"OPTIMIZE", "boolean", "JPEG",
       "rewrite the JPEG losslessly with Huffman tables made for it (smaller, same pixels)", &ApplyOptimize},
      {"PROGRESSIVE", "boolean", "JPEG",
       "rewrite the JPEG losslessly as a progressive JPEG (optimised tables, same pixels)",
       &ApplyProgressive},
      {"WRITE_ICC", "boolean", "JPEG PNG",
       "NO leaves the source's ICC colour profile out of the file (JPEG APP2, PNG iCCP; default YES)",
       &ApplyWriteIcc},
      {"EXIF", "boolean", "JPEG",
       "NO leaves the source's EXIF_* items out of the JPEG's Exif segment (the .aux.xml keeps them; "
       "default YES)",
       &ApplyExif},
      {"XMP", "boolean", "JPEG", "NO leaves the source's XMP packet out of the JPEG (default YES)",
       &ApplyXmp},
      {"COMMENT", "string", "JPEG", "a comment in the JPEG (a COM segment)", &ApplyComment},
  };
  return table;
}

const CreationOption* CreationOptionNamed(const std::string& key) {
  const std::string upper = Upper(key);
  for (const CreationOption& option : CreationOptions()) {
    if (upper == option.key) return &option;
  }
  return nullptr;
}

bool CreationOptionAppliesTo(const CreationOption& option, const std::string& format) {
  std::istringstream formats(option.formats);
  std::string name;
  while (formats >> name) {
    if (name == format) return true;
  }
  return false;
}
