/*
 * Picks gdal_translate options out of an argument list without interpreting their values. ValuesOf
 * looks up how many values an option takes, and TakeTranslateOption copies the name and that many
 * arguments to items.
 */
#include "TranslateOptions.h"

#include <cpl_string.h>

namespace {

struct Arity {
  const char* name;
  int values;
};

const int kScaleValues = -1;  // -scale [src_min src_max [dst_min dst_max]]
// Both markers are negative so that they cannot be mistaken for a count of values, where 0 is
// valid.
const int kNotAnOption = -2;

const Arity kOptions[] = {
    {"-b", 1},        {"-mask", 1},        {"-scale", kScaleValues}, {"-exponent", 1},    {"-unscale", 0},
    {"-ot", 1},       {"-srcwin", 4},      {"-projwin", 4},          {"-projwin_srs", 1}, {"-outsize", 2},
    {"-tr", 2},       {"-r", 1},           {"-expand", 1},           {"-a_srs", 1},       {"-a_ullr", 4},
    {"-a_nodata", 1}, {"-colorinterp", 1},
};
// Options that also come per band, as -scale_2, -exponent_3, -colorinterp_4.
const Arity kBandOptions[] = {{"-scale_", kScaleValues}, {"-exponent_", 1}, {"-colorinterp_", 1}};

bool AllDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

int ValuesOf(const std::string& arg) {
  for (const Arity& option : kOptions) {
    if (arg == option.name) return option.values;
  }
  for (const Arity& option : kBandOptions) {
    const std::string prefix = option.name;
    // The rest after the prefix must be a number: "-scale_2" matches, "-scale_" and "-scale_x" do
    // not.
    if (arg.compare(0, prefix.size(), prefix) == 0 && AllDigits(arg.substr(prefix.size())))
      return option.values;
  }
  return kNotAnOption;
}

// GDAL's own test of whether a -scale value follows.
bool IsNumber(const std::string& text) { return CPLGetValueType(text.c_str()) != CPL_VALUE_STRING; }

}  // namespace

TranslateOption TakeTranslateOption(const std::vector<std::string>& args, size_t& i,
                                    std::vector<std::string>& items, std::string& message) {
  const std::string& arg = args[i];
  const int values = ValuesOf(arg);
  if (values == kNotAnOption) return TranslateOption::NotOne;
  items.push_back(arg);
  // Only the first of each pair is tested for being a number. In "-scale 0 255 out.tif" the pair 0
  // 255 is taken, and the loop stops at out.tif.
  if (values == kScaleValues) {
    // Up to two pairs of numbers, taken as gdal_translate takes them.
    for (int pair = 0; pair < 2 && i + 2 < args.size() && IsNumber(args[i + 1]); ++pair) {
      items.push_back(args[++i]);
      items.push_back(args[++i]);
    }
    return TranslateOption::Taken;
  }
  // values is 0 or more here, so the sum cannot wrap. With -srcwin at index 3, the last value is
  // at index 7, so 8 arguments are needed. On failure items already holds the option's name.
  if (i + values >= args.size()) {
    message = arg + " needs " + std::to_string(values) + (values == 1 ? " value" : " values");
    return TranslateOption::MissingValues;
  }
  for (int k = 0; k < values; ++k) items.push_back(args[++i]);
  return TranslateOption::Taken;
}
