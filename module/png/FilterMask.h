#pragma once
// The row-filter mask handed to libpng for the five filter selections.

#include "png/CPNGEncoderState.h"

namespace UIC {

// Sub 0x10, up 0x20, average 0x40, Paeth 0x80, all 0xF8, combined by bitwise or.
int FilterMask(const CPNGEncoderState& state);

}  // namespace UIC
