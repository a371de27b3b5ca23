#pragma once
// The codes the JPEG engine works with: modes, colours, samplings and the
// status every engine operation returns.

#include <cstdint>

// The largest width and height SOF0 can carry.
constexpr int32_t kJpegMaxDimension = 65535;

namespace JpegMode {
enum { Baseline = 1 };
}

// Used both for the colour of the source pixels and for the colour of the JPEG.
namespace JpegColour {
enum { Gray = 1, Rgb = 2, YCbCr = 4 };
}

namespace JpegSampling {
enum { Sampling444 = 0, Sampling420 = 3 };
}

// The status of every engine operation; the front end turns it into the
// encoder interface's 0 or -1.
enum class JpegStatus : int {
  Ok = 0,
  NoConversion = -1,   // no colour conversion for the source and JPEG colours
  IppError = -2,       // a kernel or table set-up failed
  BadParameter = -3,   // a mode, configuration or call the engine does not implement
  BufferOverrun = -4,  // the bit-stream position lies beyond its buffer
  ShortWrite = -5,     // the output stream took fewer bytes than it was given
  OutOfMemory = -6,    // a buffer could not be allocated
};

// One line of English for each status.
const char* JpegStatusMessage(JpegStatus status);
