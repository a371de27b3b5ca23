// Fuzz target: the statistics decode of a written JPEG against libjpeg-turbo.
// The input chooses an image (size, grey or colour, quality, pixels from
// smooth to extreme) and the chunks the decode is fed in; the moments it
// counts must be those of libjpeg-turbo's own decode of the file (TurboJPEG),
// pixel for pixel.

#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "minihost/jpegfile/JpegDecodeStatistics.h"
#include "minihost/statistics/BandStatistics.h"
#include "tests/support/Decode.h"

using fuzzsupport::Fail;
using fuzzsupport::InputReader;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InputReader in(data, size);
  const long width = in.Range(1, 300), height = in.Range(1, 300);
  const int bands = in.Byte() % 2 == 0 ? 1 : 3;
  const unsigned long quality = static_cast<unsigned long>(in.Range(1, 100));
  const size_t chunk = static_cast<size_t>(in.Range(1, 5000));
  // Steps of 0 and 255 ring past both ends after the inverse DCT.
  const bool extremes = in.Byte() % 2 == 0;
  const std::string noise = in.Rest();
  const std::vector<uint8_t> file = fuzzsupport::SavedJpeg(
      fuzzsupport::NoisyGradient(width, height, bands, noise, extremes), quality, "statistics.jpg");
  const testsupport::DecodedImage image = testsupport::DecodeJpeg(file);
  if (!image.error.empty()) Fail("libjpeg-turbo could not decode the file: " + image.error);
  minihost::ByteStatistics want[3];
  minihost::ByteStatistics::AddPixels(image.pixels.data(), image.channels,
                                      image.pixels.size() / static_cast<size_t>(image.channels), want);
  const minihost::JpegStatistics got = minihost::JpegBufferStatistics(file.data(), file.size(), chunk, 1, 0);
  if (!got.ok) Fail("the statistics decode failed: " + got.message);
  if (got.components != image.channels || got.width != image.width || got.height != image.height)
    Fail("the statistics decode saw another image");
  for (int c = 0; c < image.channels; ++c) {
    const minihost::BandSummary a = got.bands[static_cast<size_t>(c)].Summarise();
    const minihost::BandSummary b = want[c].Summarise();
    if (a.count != b.count || a.minimum != b.minimum || a.maximum != b.maximum || a.mean != b.mean ||
        a.stdDev != b.stdDev)
      Fail("band " + std::to_string(c) + ": counted " + std::to_string(a.count) + " " +
           std::to_string(a.minimum) + " " + std::to_string(a.maximum) + " " + std::to_string(a.mean) + " " +
           std::to_string(a.stdDev) + ", libjpeg-turbo " + std::to_string(b.count) + " " +
           std::to_string(b.minimum) + " " + std::to_string(b.maximum) + " " + std::to_string(b.mean) + " " +
           std::to_string(b.stdDev));
  }
  return 0;
}
