#pragma once
// gdal_translate's selection and conversion options, which rasterexport hands
// to GDAL's translate API unparsed: -b -mask -scale[_N] -exponent[_N] -unscale
// -ot -srcwin -projwin -projwin_srs -outsize -tr -r -expand -a_srs -a_ullr
// -a_nodata -colorinterp[_N].

#include <string>
#include <vector>

enum class TranslateOption { NotOne, Taken, MissingValues };

// When args[i] is one of the options, appends it and the values that belong to
// it to items and leaves i on its last value. MissingValues, with a message,
// when the arguments end before its values.
TranslateOption TakeTranslateOption(const std::vector<std::string>& args, size_t& i,
                                    std::vector<std::string>& items, std::string& message);
