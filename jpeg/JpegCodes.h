#pragma once
// The codes the JPEG engine works with: modes, colours, samplings and the
// status every engine operation returns.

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

namespace JpegStatus {
enum {
  Ok = 0,
  NoConversion = -1,
  IppError = -2,
  BadParameter = -3,
  BufferOverrun = -4,
  ShortWrite = -5,
  OutOfMemory = -6
};
}
