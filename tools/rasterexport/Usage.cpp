#include "Usage.h"

#include <algorithm>

#include "CreationOptions.h"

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
    const std::string type = option.type;
    const std::string value = type == "boolean" ? "YES|NO" : type == "string" ? "TEXT" : "N";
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
