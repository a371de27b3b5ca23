#include "TranslateOptions.h"

#include <cpl_string.h>

#include "Text.h"

namespace {

enum class Handling {
  HandOn,  // to GDALTranslate, with its values
  Accept,  // taken with its values and not handed on
  Refuse,  // a usage error
};

struct Arity {
  const char* name;
  int values;
  Handling handling = Handling::HandOn;
  const char* refusal = nullptr;  // the usage error of a refused option
};

const int kScaleValues = -1;  // -scale [src_min src_max [dst_min dst_max]]
const int kGcpValues = -2;    // -gcp pixel line easting northing [elevation]

const Arity kOptions[] = {
    {"-b", 1},
    {"-mask", 1},
    {"-scale", kScaleValues},
    {"-exponent", 1},
    {"-unscale", 0},
    {"-ot", 1},
    {"-strict", 0},
    {"-srcwin", 4},
    {"-epo", 0},
    {"-eco", 0},
    {"-projwin", 4},
    {"-projwin_srs", 1},
    {"-outsize", 2},
    {"-tr", 2},
    {"-ovr", 1},
    {"-r", 1},
    {"-expand", 1},
    {"-a_srs", 1},
    {"-a_coord_epoch", 1},
    {"-a_ullr", 4},
    {"-a_nodata", 1},
    {"-a_scale", 1},
    {"-a_offset", 1},
    {"-gcp", kGcpValues},
    {"-nogcp", 0},
    {"-colorinterp", 1},
    {"-mo", 1},
    {"-norat", 0},
    {"-noxmp", 0},
    {"-stats", 0, Handling::Accept},  // the statistics are written unless --no-stats
    {"-sds", 0, Handling::Refuse,
     "-sds (one output per subdataset) cannot apply: rasterexport saves one raster per INPUT; give the "
     "subdataset's name as INPUT, as gdalinfo lists it"},
};
// Options that also come per band, as -scale_2, -exponent_3, -colorinterp_4.
const Arity kBandOptions[] = {{"-scale_", kScaleValues}, {"-exponent_", 1}, {"-colorinterp_", 1}};

const Arity* OptionOf(const std::string& arg) {
  for (const Arity& option : kOptions) {
    if (arg == option.name) return &option;
  }
  for (const Arity& option : kBandOptions) {
    const std::string prefix = option.name;
    if (arg.compare(0, prefix.size(), prefix) == 0 && AllDigits(arg.substr(prefix.size()))) return &option;
  }
  return nullptr;
}

// GDAL's own test of whether an optional number follows.
bool IsNumber(const std::string& text) { return CPLGetValueType(text.c_str()) != CPL_VALUE_STRING; }

}  // namespace

TranslateOption TakeTranslateOption(const std::vector<std::string>& args, size_t& i,
                                    std::vector<std::string>& items, std::string& message) {
  const std::string& arg = args[i];
  const Arity* option = OptionOf(arg);
  if (option == nullptr) return TranslateOption::NotOne;
  if (option->handling == Handling::Refuse) {
    message = option->refusal;
    return TranslateOption::Refused;
  }
  if (option->handling == Handling::Accept) return TranslateOption::Taken;
  items.push_back(arg);
  if (option->values == kScaleValues) {
    // Up to two pairs of numbers, taken as gdal_translate takes them.
    for (int pair = 0; pair < 2 && i + 2 < args.size() && IsNumber(args[i + 1]); ++pair) {
      items.push_back(args[++i]);
      items.push_back(args[++i]);
    }
    return TranslateOption::Taken;
  }
  const int values = option->values == kGcpValues ? 4 : option->values;
  if (i + values >= args.size()) {
    message = arg + " needs " + std::to_string(values) + (values == 1 ? " value" : " values");
    return TranslateOption::MissingValues;
  }
  for (int k = 0; k < values; ++k) items.push_back(args[++i]);
  // An elevation when a number follows that is not one of INPUT OUTPUT.
  if (option->values == kGcpValues && i + 3 < args.size() && IsNumber(args[i + 1]))
    items.push_back(args[++i]);
  return TranslateOption::Taken;
}
