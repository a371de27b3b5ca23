/*
 * Defines the keys under which the formats look up parameters and preferences, and converts a
 * preference number to an int quality.
 */
#include "formats/SaveParameters.h"

#include <cmath>
#include <limits>

namespace exportformats {

const wchar_t* const kQuality = L"Quality";
const std::wstring kBlockWidth = L"BlockWidth";
const std::wstring kBlockHeight = L"BlockHeight";

const wchar_t* const kJfifCategory = L"jfif";
const wchar_t* const kPngCategory = L"PNG";
const wchar_t* const kNumQuality = L"num_quality";
const wchar_t* const kCreateWorldFile = L"create_world_file";
const wchar_t* const kCreatePrjFile = L"create_prj_file";

int QualityFromPreference(double preferred) {
  if (std::isnan(preferred)) return static_cast<int>(kDefaultQuality);
  // Casting a double outside the int range is undefined, so both ends are caught first. 87.9 gives
  // 87; 250 stays 250, as the 1 to 100 range is not applied here.
  if (preferred >= static_cast<double>(std::numeric_limits<int>::max()))
    return std::numeric_limits<int>::max();
  if (preferred <= static_cast<double>(std::numeric_limits<int>::min()))
    return std::numeric_limits<int>::min();
  return static_cast<int>(preferred);
}

}  // namespace exportformats
