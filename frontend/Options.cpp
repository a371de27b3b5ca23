#include "Options.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "CreationOptions.h"
#include "Text.h"
#include "TranslateOptions.h"
#include "minihost/base/Utf8.h"
#include "minihost/sidefiles/HostParameters.h"

namespace {

const char kUsageHead[] =
    "Usage: rasterexport [options] INPUT OUTPUT\n"
    "       rasterexport [options] INPUT... DIRECTORY\n"
    "       rasterexport --formats | --version | --help\n"
    "\n"
    "Saves a raster that GDAL reads as JPEG/JFIF or PNG, with its world file,\n"
    "projection file and auxiliary information. With several inputs, or when the\n"
    "last argument is an existing directory, each INPUT is saved as\n"
    "DIRECTORY/<INPUT's name without extension>.jpg or .png.\n"
    "\n"
    "Output:\n"
    "  -of FORMAT                JPEG (also JPG, JFIF) or PNG, in any case (default:\n"
    "                            from OUTPUT's extension: .jpg .jpeg .jfif -> JPEG,\n"
    "                            .png -> PNG; a batch needs -of)\n";

const char kUsageTail[] =
    "  -co KEY=VALUE             any other save parameter, as --param\n"
    "  --quality N               the same as -co QUALITY=N\n"
    "  --param KEY=VALUE         a save parameter (digits: unsigned long, true/false:\n"
    "                            bool, otherwise text)\n"
    "  --pref CATEGORY:KEY=VALUE set a host preference, e.g. jfif:num_quality=92;\n"
    "                            PNG:create_world_file=false and\n"
    "                            PNG:create_prj_file=false together: no side file\n"
    "  --preferences FILE        read preferences from an INI file ([jfif], [PNG])\n"
    "\n"
    "Input:\n"
    "  -oo NAME=VALUE            a GDAL open option of the input, repeatable\n"
    "  -if FORMAT                a GDAL driver that may open the input, repeatable\n"
    "\n"
    "Selection and conversion, done by GDAL as gdal_translate does them:\n"
    "  -b N|mask (repeatable)  -mask N  -scale[_N] [src_min src_max [dst_min dst_max]]\n"
    "  -exponent[_N] E  -unscale  -ot TYPE  -strict  -srcwin XOFF YOFF XSIZE YSIZE\n"
    "  -epo  -eco  -projwin ULX ULY LRX LRY  -projwin_srs SRS  -outsize X[%] Y[%]\n"
    "  -tr XRES YRES  -ovr LEVEL|AUTO|AUTO-N|NONE\n"
    "  -r nearest|bilinear|cubic|cubicspline|lanczos|average|rms|mode\n"
    "  -expand gray|rgb|rgba  -a_srs SRS  -a_coord_epoch EPOCH  -a_ullr ULX ULY LRX LRY\n"
    "  -a_nodata VALUE  -a_scale VALUE  -a_offset VALUE  -gcp PIXEL LINE X Y [Z]\n"
    "  -nogcp  -colorinterp red,green,blue,alpha,gray,undefined,...  -colorinterp_N NAME\n"
    "  -mo KEY=VALUE  -norat  -noxmp  -stats (accepted: statistics are always written)\n"
    "  --config KEY VALUE  --debug on|off|CATEGORY\n"
    "\n"
    "Other options:\n"
    "  -j N                      saves at a time in a batch (default: processors)\n"
    "  --no-stats                no statistics in the .aux.xml (everything else stays)\n"
    "  -q                        no progress output\n"
    "  --formats                 list the formats, their keywords and parameters\n"
    "  --version                 print the version\n"
    "  --help                    print this help\n"
    "  --                        end of the options\n"
    "\n"
    "Exit status: 0 saved; 1 refused or failed (in a batch: any input); 2 usage error.\n";

// "  -co QUALITY=N             JPEG quality, ..." from the table, the text wrapped at 80 columns.
std::string CreationOptionLines() {
  std::string lines;
  for (const CreationOption& option : CreationOptions()) {
    const std::string value = std::string(option.type) == "boolean" ? "YES|NO" : "N";
    std::string line = "  -co " + std::string(option.key) + "=" + value;
    line.resize(std::max<size_t>(line.size() + 1, 28), ' ');
    std::string word;
    for (const char* c = option.description;; ++c) {
      if (*c != ' ' && *c != '\0') {
        word += *c;
        continue;
      }
      if (line.size() + word.size() > 80) {
        lines += line.substr(0, line.size() - 1) + "\n";
        line = std::string(28, ' ');
      }
      line += word + " ";
      word.clear();
      if (*c == '\0') break;
    }
    lines += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
  }
  return lines;
}

}  // namespace

std::string UsageText() { return kUsageHead + CreationOptionLines() + kUsageTail; }

namespace {

// A whole number of at most nine digits.
bool ParseCount(const std::string& text, unsigned long& out) {
  if (!AllDigits(text) || text.size() > 9) return false;
  out = std::strtoul(text.c_str(), nullptr, 10);
  return true;
}

bool SplitAt(const std::string& text, char separator, std::string& key, std::string& value) {
  const std::string::size_type at = text.find(separator);
  if (at == std::string::npos || at == 0) return false;
  key = text.substr(0, at);
  value = text.substr(at + 1);
  return true;
}

class Parser {
 public:
  Parser(const std::vector<std::string>& args, Options& options, std::string& message)
      : args_(args), options_(options), message_(message) {}

  bool Parse() {
    bool optionsEnded = false;
    for (i_ = 0; i_ < args_.size(); ++i_) {
      const std::string& arg = args_[i_];
      if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
        options_.paths.push_back(arg);
      } else if (arg == "--") {
        optionsEnded = true;
      } else if (!Option(arg)) {
        return false;
      }
      if (options_.action != Options::Export) return true;
    }
    return true;
  }

  bool CreationOptionAlone(const std::string& text) { return CreationOption(text); }

 private:
  bool Value(std::string& out) {
    if (i_ + 1 >= args_.size()) return Fail(args_[i_] + " needs a value");
    out = args_[++i_];
    return true;
  }
  bool Fail(const std::string& message) {
    message_ = message;
    return false;
  }
  bool CreationOption(const std::string& text) {
    std::string key, value;
    if (!SplitAt(text, '=', key, value)) return Fail("-co needs KEY=VALUE, got '" + text + "'");
    if (const ::CreationOption* option = CreationOptionNamed(key)) {
      const minihost::JpegCoding coding = options_.jpegCoding;
      if (!option->apply(value, "-co " + text, options_, message_)) return false;
      if (options_.jpegCoding != coding) options_.jpegCodingWhere = "-co " + text;
      return true;
    }
    options_.parameters[minihost::FromUtf8(key)] = ParameterValueFromText(value);
    return true;
  }

  bool Option(const std::string& arg) {
    std::string text, key, value;
    if (arg == "--help" || arg == "-h") {
      options_.action = Options::ShowHelp;
    } else if (arg == "--version") {
      options_.action = Options::ShowVersion;
    } else if (arg == "--formats") {
      options_.action = Options::ListFormats;
    } else if (arg == "-q") {
      options_.quiet = true;
    } else if (arg == "--no-stats") {
      options_.parameters[minihost::kStatisticsParameter] = false;
    } else if (arg == "-of") {
      if (!Value(options_.format)) return false;
    } else if (arg == "-co") {
      return Value(text) && CreationOption(text);
    } else if (arg == "--quality") {
      return Value(text) && CreationOptionNamed("QUALITY")->apply(text, arg, options_, message_);
    } else if (arg == "--param") {
      if (!Value(text)) return false;
      if (!SplitAt(text, '=', key, value)) return Fail("--param needs KEY=VALUE, got '" + text + "'");
      options_.parameters[minihost::FromUtf8(key)] = ParameterValueFromText(value);
    } else if (arg == "--pref") {
      if (!Value(text)) return false;
      std::string category, rest;
      if (!SplitAt(text, ':', category, rest) || !SplitAt(rest, '=', key, value)) {
        return Fail("--pref needs CATEGORY:KEY=VALUE, got '" + text + "'");
      }
      options_.preferences.push_back({category, key, value, "--pref " + text});
    } else if (arg == "--preferences") {
      if (!Value(text)) return false;
      options_.preferenceFiles.push_back(text);
    } else if (arg == "-j") {
      unsigned long jobs;
      if (!Value(text)) return false;
      if (!ParseCount(text, jobs) || jobs == 0)
        return Fail("-j needs a whole number from 1, got '" + text + "'");
      options_.jobs = static_cast<unsigned>(jobs);
    } else if (arg == "--config") {
      if (!Value(key) || !Value(value)) return Fail("--config needs KEY VALUE");
      options_.configOptions.emplace_back(key, value);
    } else if (arg == "--debug") {
      if (!Value(value)) return false;
      options_.configOptions.emplace_back("CPL_DEBUG", value);
    } else if (arg == "-oo") {
      if (!Value(text)) return false;
      if (!SplitAt(text, '=', key, value)) return Fail("-oo needs NAME=VALUE, got '" + text + "'");
      options_.openOptions.push_back(text);
    } else if (arg == "-if") {
      if (!Value(text)) return false;
      options_.inputFormats.push_back(text);
    } else {
      switch (TakeTranslateOption(args_, i_, options_.translateOptions, message_)) {
        case TranslateOption::Taken:
          return true;
        case TranslateOption::MissingValues:
        case TranslateOption::Refused:
          return false;
        case TranslateOption::NotOne:
          return Fail("unknown option " + arg);
      }
    }
    return true;
  }

  const std::vector<std::string>& args_;
  Options& options_;
  std::string& message_;
  size_t i_ = 0;
};

}  // namespace

boost::any ParameterValueFromText(const std::string& text) {
  if (AllDigits(text)) {
    errno = 0;
    const unsigned long value = std::strtoul(text.c_str(), nullptr, 10);
    if (errno == 0) return value;
  }
  const std::string upper = Upper(text);
  if (upper == "TRUE") return true;
  if (upper == "FALSE") return false;
  return minihost::FromUtf8(text);
}

bool ParseOptions(const std::vector<std::string>& args, Options& options, std::string& message) {
  return Parser(args, options, message).Parse();
}

bool ParseCreationOption(const std::string& text, Options& options, std::string& message) {
  const std::vector<std::string> none;
  return Parser(none, options, message).CreationOptionAlone(text);
}
