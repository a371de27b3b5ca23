#pragma once
// Turns one strip from the host's strip reader into PNG rows.

#include "host/LayerStack.h"
#include "png/CPNGEncoderState.h"

namespace UIC {

// Interleaves the bands of every pixel with the block's mask as alpha and hands
// each finished row to libpng. Blocks run left to right and must cover exactly
// the image width; a libpng error or a strip that does not fit the image throws
// PngWriteError, which stops the strip reader. The number is not used.
void WriteStripRows(CPNGEncoderState& state,
                    const tamsor::raster::CreatableGridCoverageFormatTSTK::BlockRow& blocks, long number);

}  // namespace UIC
