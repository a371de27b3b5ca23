#pragma once
// gdal_translate's selection and conversion options, which rasterexport hands
// to GDAL's translate API unparsed: -b -mask -scale[_N] -exponent[_N] -unscale
// -ot -strict -srcwin -epo -eco -projwin -projwin_srs -outsize -tr -ovr -r
// -expand -a_srs -a_coord_epoch -a_ullr -a_nodata -a_scale -a_offset -gcp
// -nogcp -colorinterp[_N] -mo -norat -noxmp. -stats is accepted and not handed
// on (the statistics are written unless --no-stats); -sds is refused.

#include <string>
#include <vector>

enum class TranslateOption { NotOne, Taken, MissingValues, Refused };

// When args[i] is one of the options, appends it and the values that belong to
// it to items and leaves i on its last value. MissingValues, with a message,
// when the arguments end before its values; Refused, with a message, for an
// option that cannot apply to a JPEG or PNG saved by rasterexport.
TranslateOption TakeTranslateOption(const std::vector<std::string>& args, size_t& i,
                                    std::vector<std::string>& items, std::string& message);
