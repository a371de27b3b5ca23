#pragma once
// libpng's output functions: bytes go to the encoder's output stream.

#include <png.h>

namespace UIC {

// Writes length bytes to the stream that is libpng's io pointer; a refused or
// short write raises the libpng error "Error reading png file".
void WriteToStream(png_structp png, png_bytep data, size_t length);
// The stream has no buffer of its own to flush.
void FlushStream(png_structp png);

}  // namespace UIC
