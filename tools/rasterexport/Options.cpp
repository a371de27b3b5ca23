/*
 * Turns argv into an Options value in one pass from left to right. Words that are not options are
 * collected as positionals and checked only after the loop, when a missing format is also worked
 * out from the output's name. Options that need a value fetch it through a local helper that moves
 * the loop on. Parameter texts are converted to typed values here, while preferences stay as text.
 */
#include "Options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "minihost/HostControl.h"

// Written by hand beside the parser, so a change to the options in ParseOptions needs a matching
// change here.
const char kUsage[] =
    "Usage: rasterexport [options] INPUT OUTPUT\n"
    "       rasterexport --formats | --version | --help\n"
    "\n"
    "Saves a raster that GDAL reads as JPEG/JFIF or PNG, with its world file,\n"
    "projection file and auxiliary information.\n"
    "\n"
    "Options:\n"
    "  -of JPEG|PNG              output format (default: from OUTPUT's extension:\n"
    "                            .jpg .jpeg .jfif -> JPEG, .png -> PNG)\n"
    "  --quality N               JPEG quality, 1 to 100 (the Quality parameter)\n"
    "  --param KEY=VALUE         any other save parameter (digits: unsigned long,\n"
    "                            true/false: bool, otherwise text)\n"
    "  --pref CATEGORY:KEY=VALUE set a host preference, e.g. jfif:num_quality=92\n"
    "  --preferences FILE        read preferences from an INI file ([jfif], [PNG])\n"
    "  -q                        no progress output\n"
    "  --formats                 list the formats, their keywords and parameters\n"
    "  --version                 print the version\n"
    "  --help                    print this help\n"
    "\n"
    "Exit status: 0 saved, 1 refused or failed, 2 usage error.\n";

namespace {

std::string Lower(std::string text) {
  // tolower is undefined for negative values, which a plain char above 0x7F may have; hence the
  // unsigned char.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

bool AllDigits(const std::string& text) {
  // The empty check is needed because all_of is true for an empty range.
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

}  // namespace

std::string FormatFromExtension(const std::string& path) {
  const std::string::size_type slash = path.find_last_of('/');
  // Cutting the directories off first keeps a dot in them from counting: "tiles.v2/out" has no
  // extension.
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string::size_type dot = name.find_last_of('.');
  // A name whose only dot comes first, such as ".png", is a hidden file without an extension.
  if (dot == std::string::npos || dot == 0) return "";
  const std::string extension = Lower(name.substr(dot + 1));
  if (extension == "jpg" || extension == "jpeg" || extension == "jfif") return "JPEG";
  if (extension == "png") return "PNG";
  return "";
}

boost::any ParameterValueFromText(const std::string& text) {
  if (AllDigits(text)) {
    // strtoul sets errno on overflow but does not clear it on success, so an old value must be
    // reset. Digits too large for unsigned long fall through and are kept as text.
    errno = 0;
    const unsigned long value = std::strtoul(text.c_str(), nullptr, 10);
    if (errno == 0) return value;
  }
  const std::string lower = Lower(text);
  if (lower == "true") return true;
  if (lower == "false") return false;
  return minihost::FromUtf8(text);
}

// On failure, options may already hold the settings parsed before the error, so callers should use
// it only when this returns true. Help, version and format listing return at once, without reading
// later arguments or requiring INPUT and OUTPUT.
bool ParseOptions(int argc, char** argv, Options& options, std::string& message) {
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Captures i by reference, so taking a value also makes the loop skip it. The next word is
    // taken whatever it looks like: "-of -q" reads "-q" as the format.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        message = arg + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::string text;
    if (arg == "--help" || arg == "-h") {
      options.action = Options::ShowHelp;
      return true;
    } else if (arg == "--version") {
      options.action = Options::ShowVersion;
      return true;
    } else if (arg == "--formats") {
      options.action = Options::ListFormats;
      return true;
    } else if (arg == "-q") {
      options.quiet = true;
    } else if (arg == "-of") {
      if (!value(text)) return false;
      const std::string upper = Lower(text) == "jpeg" || Lower(text) == "jpg" ? "JPEG"
                                : Lower(text) == "png"                        ? "PNG"
                                                                              : "";
      if (upper.empty()) {
        message = "unknown output format '" + text + "' (JPEG or PNG)";
        return false;
      }
      options.format = upper;
    } else if (arg == "--quality") {
      if (!value(text)) return false;
      // At most nine digits, so the number fits even a 32-bit unsigned long and the conversion
      // below cannot overflow.
      if (!AllDigits(text) || text.size() > 9) {
        message = "--quality needs a whole number, got '" + text + "'";
        return false;
      }
      options.parameters[L"Quality"] = std::strtoul(text.c_str(), nullptr, 10);
    } else if (arg == "--param") {
      if (!value(text)) return false;
      // Splits at the first equals sign: "A=B=C" sets A to "B=C". A repeated key replaces its
      // earlier value, including one set by --quality under the name Quality.
      const std::string::size_type equals = text.find('=');
      if (equals == std::string::npos || equals == 0) {
        message = "--param needs KEY=VALUE, got '" + text + "'";
        return false;
      }
      options.parameters[minihost::FromUtf8(text.substr(0, equals))] =
          ParameterValueFromText(text.substr(equals + 1));
    } else if (arg == "--pref") {
      if (!value(text)) return false;
      const std::string::size_type colon = text.find(':');
      // The search starts at the colon, so an equals sign before it is not the separator. For
      // "jfif:num_quality=92" the colon is at 4 and the equals sign at 16, which leaves 16 - 4 - 1
      // = 11 characters for the key.
      const std::string::size_type equals = text.find('=', colon == std::string::npos ? 0 : colon);
      if (colon == std::string::npos || colon == 0 || equals == std::string::npos || equals == colon + 1) {
        message = "--pref needs CATEGORY:KEY=VALUE, got '" + text + "'";
        return false;
      }
      options.preferences.push_back(
          {text.substr(0, colon), text.substr(colon + 1, equals - colon - 1), text.substr(equals + 1)});
    } else if (arg == "--preferences") {
      if (!value(text)) return false;
      options.preferenceFiles.push_back(text);
    } else if (arg.size() > 1 && arg[0] == '-') {
      message = "unknown option " + arg;
      return false;
    } else {
      // A lone "-" also lands here, since the option test above wants more than one character.
      positional.push_back(arg);
    }
  }
  if (positional.size() != 2) {
    message = positional.size() < 2 ? "INPUT and OUTPUT are required" : "too many arguments";
    return false;
  }
  options.input = positional[0];
  options.output = positional[1];
  // The extension counts only when -of was not given, so -of PNG with out.jpg stays PNG.
  if (options.format.empty()) options.format = FormatFromExtension(options.output);
  if (options.format.empty()) {
    message = "cannot tell the format from '" + options.output + "'; use -of JPEG or -of PNG";
    return false;
  }
  return true;
}
