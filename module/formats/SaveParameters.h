#pragma once
// Keys of the save parameters and preferences the two formats read.

#include <cstdint>
#include <string>

namespace exportformats {

// Parameter map keys.
extern const wchar_t* const kQuality;    // unsigned long, 1..100 (JPEG)
extern const std::wstring kBlockWidth;   // unsigned long, read for its type only (PNG)
extern const std::wstring kBlockHeight;  // unsigned long, read for its type only (PNG)

// The host's value-type code of a parameter held as unsigned long.
constexpr int32_t kUnsignedLongParameter = 2;

constexpr unsigned long kDefaultQuality = 87;
constexpr unsigned long kMinQuality = 1;
constexpr unsigned long kMaxQuality = 100;

// Preference categories and keys.
extern const wchar_t* const kJfifCategory;
extern const wchar_t* const kPngCategory;
extern const wchar_t* const kNumQuality;
extern const wchar_t* const kCreateWorldFile;
extern const wchar_t* const kCreatePrjFile;

// The quality a preference value gives: truncated towards zero, saturated to
// the int range, NaN taken as the default quality.
int QualityFromPreference(double preferred);

}  // namespace exportformats
