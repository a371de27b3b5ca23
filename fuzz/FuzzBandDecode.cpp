// Fuzz target: the statistics decode split into bands against the whole-image
// decode. The input chooses an image (size, grey or colour, quality, pixels),
// how the split is done (threads, MCU rows per band, chunk size) and up to two
// bytes of the written JPEG to change; for half the sizes both decodes count
// over a mask that the size also chooses. Whenever the bands split the stream,
// their counts must be those of the whole-image libjpeg decode, exactly; a
// stream they decline is decoded whole. An unchanged file must always split.

#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "minihost/jpegfile/JpegDecodeStatistics.h"

namespace {

using fuzzsupport::Fail;
using fuzzsupport::InputReader;

std::string Describe(const minihost::JpegStatistics& s) {
  std::string text = s.ok ? "ok" : "failed (" + s.message + ")";
  for (int c = 0; c < s.components; ++c) {
    const minihost::BandSummary b = s.bands[static_cast<size_t>(c)].Summarise();
    text += " [" + std::to_string(b.count) + " " + std::to_string(b.minimum) + " " +
            std::to_string(b.maximum) + " " + std::to_string(b.mean) + " " + std::to_string(b.stdDev) + "]";
  }
  return text;
}

bool SameCounts(const minihost::JpegStatistics& a, const minihost::JpegStatistics& b) {
  if (a.ok != b.ok || a.width != b.width || a.height != b.height || a.components != b.components)
    return false;
  for (int c = 0; c < a.components; ++c) {
    const minihost::BandSummary x = a.bands[static_cast<size_t>(c)].Summarise();
    const minihost::BandSummary y = b.bands[static_cast<size_t>(c)].Summarise();
    if (x.count != y.count || x.minimum != y.minimum || x.maximum != y.maximum || x.mean != y.mean ||
        x.stdDev != y.stdDev)
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InputReader in(data, size);
  const long width = in.Range(1, 300), height = in.Range(1, 300);
  const int bands = in.Byte() % 2 == 0 ? 1 : 3;
  const unsigned long quality = static_cast<unsigned long>(in.Range(1, 100));
  const int threads = static_cast<int>(in.Range(2, 4));
  const long bandRows = in.Range(0, 5);
  const size_t chunk = static_cast<size_t>(in.Range(1, 5000));
  const long changes = in.Range(0, 2);
  std::vector<std::pair<uint32_t, uint8_t>> changed;
  for (long i = 0; i < changes; ++i) changed.emplace_back(in.Long(), in.Byte());
  const std::string noise = in.Rest();
  std::vector<uint8_t> file =
      fuzzsupport::SavedJpeg(fuzzsupport::NoisyGradient(width, height, bands, noise), quality, "band.jpg");
  for (const auto& change : changed) file[change.first % file.size()] = change.second;

  // Pixels where (x + 3y) is a multiple of the period are invalid.
  const long period = (width * 7 + height) % 12;
  minihost::MaskRows mask;
  if (period > 0 && period < 7) {
    mask = [width, period](long firstRow, long rows, unsigned char* out, char*, size_t) {
      for (long r = 0; r < rows; ++r)
        for (long x = 0; x < width; ++x)
          out[r * width + x] = (x + 3 * (firstRow + r)) % period == 0 ? 0 : 255;
      return true;
    };
  }
  bool split = false;
  // Fed in the same chunks: libjpeg's handling of corrupt data depends on
  // how much of the stream it holds.
  const minihost::JpegStatistics whole =
      minihost::JpegBufferStatistics(file.data(), file.size(), chunk, 1, 0, nullptr, mask);
  const minihost::JpegStatistics banded =
      minihost::JpegBufferStatistics(file.data(), file.size(), chunk, threads, bandRows, &split, mask);
  if (changed.empty() && !split) Fail("the bands declined a file as written");
  if (!SameCounts(banded, whole))
    Fail("bands " + Describe(banded) + " (split " + std::to_string(split) + "), whole " + Describe(whole));
  return 0;
}
