#include "png/WriteToStream.h"

#include "uic/BaseStream.h"

namespace UIC {

namespace {

// Returns the stream's status; an exception must not unwind through libpng.
int WriteBytes(BaseStreamOutput* stream, const void* data, size_t length) {
  if (stream == nullptr) return 1;
  BaseStream::TSize written = 0;
  try {
    const int status = stream->Write(data, static_cast<BaseStream::TSize>(length), written);
    return status != 0 || written != length ? 1 : 0;
  } catch (...) {
    return 1;
  }
}

}  // namespace

void WriteToStream(png_structp png, png_bytep data, size_t length) {
  if (WriteBytes(static_cast<BaseStreamOutput*>(png_get_io_ptr(png)), data, length) != 0) {
    png_error(png, "Error reading png file");
  }
}

void FlushStream(png_structp) {}

}  // namespace UIC
