/*
 * Holds the option table and the fixed texts that describe the command line. The Output section is
 * assembled from OutputFormats() and CreationOptions(), so a new format name or creation option
 * shows up without an edit here; the other sections are written out by hand. Each accessor builds
 * its table on the first call and then returns a reference to that same object.
 */
#include "OptionTable.h"

#include <algorithm>

#include "CreationOptions.h"
#include "Formats.h"

// A const array at namespace scope would be local to this source file; the extern declaration in
// the header, seen first, is what lets other files link to it. The same holds for kExitStatus.
const char kProgramDescription[] =
    "Saves a raster that GDAL reads as JPEG/JFIF or PNG, with its world file, projection file and "
    "auxiliary information (.aux.xml: georeferencing, statistics, metadata), and a mask file for a JPEG "
    "with invalid pixels. The whole set is written or nothing: a failed or interrupted save leaves the "
    "older files as they were. With several inputs, or when the last argument is an existing directory, "
    "each INPUT is saved as DIRECTORY/<INPUT's name without extension>.jpg or .png.";

const char kExitStatus[] = "0 saved; 1 refused or failed (a batch: any input); 2 usage error.";

namespace {

// Each name -of accepts, once.
std::string FormatNames() {
  // A format's main name may occur again among its alternative names, so all are gathered first
  // and repeats are dropped below.
  std::vector<std::string> names;
  for (const OutputFormat& format : OutputFormats()) {
    names.push_back(format.name);
    names.insert(names.end(), format.names.begin(), format.names.end());
  }
  std::string words;
  for (size_t i = 0; i < names.size(); ++i) {
    // The search covers only the names before position i, so the first occurrence stays and the
    // order is kept: JPEG, JPG, JPEG would give "JPEG JPG".
    if (std::find(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(i), names[i]) ==
        names.begin() + static_cast<std::ptrdiff_t>(i))
      words += (words.empty() ? "" : " ") + names[i];
  }
  return words;
}

std::string CreationOptionKeys() {
  std::string keys;
  for (const CreationOption& option : CreationOptions()) keys += std::string(option.key) + "= ";
  // Drops the space after the last key. For an empty table, size() - 1 wraps to the largest value
  // and substr returns an empty string.
  return keys.substr(0, keys.size() - 1);
}

// Lists -of first, then one -co entry per creation option, then the general -co form and the
// remaining save options. This order is also the order of the output.
std::vector<OptionHelp> OutputOptions() {
  // The braces fill name, argument, text and values by position. All four are strings, so
  // reordering the fields of OptionHelp would still compile but put words in the wrong places.
  std::vector<OptionHelp> options = {
      {"-of", "FORMAT",
       "JPEG (also JPG, JFIF) or PNG, in any case (default: from OUTPUT's extension: .jpg .jpeg .jfif -> "
       "JPEG, .png -> PNG; a batch, /dev/stdout and /vsistdout/ need -of)",
       FormatNames()},
  };
  for (const CreationOption& option : CreationOptions()) {
    const std::string type = option.type;
    const char* value = type == "boolean" ? "=YES|NO" : type == "string" ? "=TEXT" : "=N";
    // Each -co entry carries the full list of keys, not just its own, because the word typed is
    // -co in every case and does not tell which key will follow.
    options.push_back({"-co", std::string(option.key) + value, option.description, CreationOptionKeys()});
  }
  const std::vector<OptionHelp> rest = {
      {"-co", "KEY=VALUE", "any other save parameter, as --param", CreationOptionKeys()},
      {"--quality", "N", "the same as -co QUALITY=N", ""},
      {"--param", "KEY=VALUE",
       "a save parameter (digits: a whole number, true/false: yes or no, otherwise text)", ""},
      {"--pref", "CATEGORY:KEY=VALUE",
       "set a host preference, e.g. jfif:num_quality=92; PNG:create_world_file=false and "
       "PNG:create_prj_file=false together: no side file",
       ""},
      {"--preferences", "FILE", "read preferences from an INI file ([jfif], [PNG])", ""},
  };
  options.insert(options.end(), rest.begin(), rest.end());
  return options;
}

}  // namespace

const std::vector<OptionSection>& OptionSections() {
  // Built once, on the first call, with initialisation that is safe across threads; the returned
  // reference stays valid for callers to keep until the program's statics are destroyed. The
  // conversion options leave their text empty on purpose, and ManPage reads that from a section's
  // first entry, so giving a description to only some of them would make the page inconsistent.
  static const std::vector<OptionSection> sections = {
      {"Output", "", OutputOptions()},
      {"Input",
       "",
       {
           {"-oo", "NAME=VALUE", "a GDAL open option of the input, repeatable", ""},
           {"-if", "FORMAT", "a GDAL driver that may open the input, repeatable", ""},
       }},
      {"Selection and conversion",
       "Done by GDAL as gdal_translate does them (see gdal_translate(1)).",
       {
           {"-b", "N|mask", "", ""},
           {"-mask", "N", "", ""},
           {"-scale[_N]", "[src_min src_max [dst_min dst_max]]", "", ""},
           {"-exponent[_N]", "E", "", ""},
           {"-unscale", "", "", ""},
           {"-ot", "TYPE", "", "Byte UInt16 Int16 UInt32 Int32 Float32 Float64"},
           {"-strict", "", "", ""},
           {"-srcwin", "XOFF YOFF XSIZE YSIZE", "", ""},
           {"-epo", "", "", ""},
           {"-eco", "", "", ""},
           {"-projwin", "ULX ULY LRX LRY", "", ""},
           {"-projwin_srs", "SRS", "", ""},
           {"-outsize", "X[%] Y[%]", "", ""},
           {"-tr", "XRES YRES", "", ""},
           {"-ovr", "LEVEL|AUTO|AUTO-N|NONE", "", "AUTO NONE"},
           {"-r", "METHOD", "", "nearest bilinear cubic cubicspline lanczos average rms mode"},
           {"-expand", "gray|rgb|rgba", "", "gray rgb rgba"},
           {"-a_srs", "SRS", "", ""},
           {"-a_coord_epoch", "EPOCH", "", ""},
           {"-a_ullr", "ULX ULY LRX LRY", "", ""},
           {"-a_nodata", "VALUE", "", ""},
           {"-a_scale", "VALUE", "", ""},
           {"-a_offset", "VALUE", "", ""},
           {"-gcp", "PIXEL LINE X Y [Z]", "", ""},
           {"-nogcp", "", "", ""},
           {"-colorinterp", "red,green,blue,alpha,gray,undefined,...", "", ""},
           {"-colorinterp_N", "NAME", "", "red green blue alpha gray undefined"},
           {"-mo", "KEY=VALUE", "", ""},
           {"-norat", "", "", ""},
           {"-noxmp", "", "", ""},
           {"-stats", "", "", ""},
           {"--config", "KEY VALUE", "", ""},
           {"--debug", "on|off|CATEGORY", "", "on off"},
       }},
      {"Other options",
       "",
       {
           {"-j", "N", "saves at a time in a batch (default: the processors)", ""},
           {"--no-stats", "", "no statistics in the .aux.xml (everything else stays); -stats is the default",
            ""},
           {"-q", "", "no progress output", ""},
           {"--formats", "", "list the formats, their keywords and parameters", ""},
           {"--version", "", "print the version and those of GDAL, libjpeg-turbo, libpng and Highway", ""},
           {"--help", "", "print this help", ""},
           {"--", "", "end of the options (so that an OUTPUT may be named -q.jpg)", ""},
       }},
  };
  return sections;
}

// Without a bracket, find returns npos and substr keeps the whole name. "-scale[_N]" gives
// "-scale", while "-colorinterp_N" stays as it is.
std::string OptionWord(const OptionHelp& option) { return option.name.substr(0, option.name.find('[')); }

const std::vector<UsageExample>& UsageExamples() {
  // The entries point at string literals, which live as long as the program, so plain pointers are
  // enough.
  static const std::vector<UsageExample> examples = {
      {"rasterexport in.tif out.jpg", "out.jpg, out.jgw, out.prj and out.jpg.aux.xml (q87)"},
      {"rasterexport -co QUALITY=90 -b 4 -b 3 -b 2 landsat.tif rgb.jpg", "bands 4, 3, 2 as RGB"},
      {"rasterexport -ot Byte -scale dem.tif dem.png", "a 16-bit DEM scaled to 8 bits"},
      {"rasterexport -of PNG -j 4 tiles/*.tif out/", "a batch, 4 saves at a time"},
      {"rasterexport -of PNG in.tif /vsistdout/ | display", "the image alone, to a pipe"},
  };
  return examples;
}

const std::vector<std::string>& UsageForms() {
  // ManPage puts a line break after each form, so an entry should hold one form and no newline of
  // its own.
  static const std::vector<std::string> forms = {
      "rasterexport [options] INPUT OUTPUT",
      "rasterexport [options] INPUT... DIRECTORY",
      "rasterexport --formats | --version | --help",
  };
  return forms;
}
