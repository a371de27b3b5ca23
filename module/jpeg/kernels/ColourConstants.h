#pragma once
// The fixed-point T.871 constants of the colour conversion, shared by the
// scalar reference (ScalarColourConvert.cpp, which derives them) and the
// vector kernels (ColourConvert-inl.h).

#include <cstdint>

namespace jpegk {
namespace colour {

// Luma weights · 2^16: 0.299, 0.587, 0.114.
constexpr uint16_t kLumaRed = 19595;
constexpr uint16_t kLumaGreen = 38470;
constexpr uint16_t kLumaBlue = 7471;
// 2^16 / 1.772 and 2^16 / 1.402, rounded down.
constexpr uint16_t kCbScale = 36984;
constexpr uint16_t kCrScale = 46744;
// The offset's product taken off and 128.5 added, in units of 1/128.
constexpr uint16_t kCbBias = 2021;
constexpr uint16_t kCrBias = 6895;
// The base luma is subtracted from to form the chroma differences.
constexpr uint16_t kComplementBase = 65453;

}  // namespace colour
}  // namespace jpegk
