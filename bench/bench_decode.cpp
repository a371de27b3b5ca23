// The statistics decode of a written JPEG against libjpeg-turbo decoding the
// same file alone (TurboJPEG, accurate DCT, smooth upsampling, to RGB or
// grey, counting nothing), on one core: the 20 Mpx photo (5472 x 3648) at
// quality 87, colour (4:2:0) and grey, with an A/A control. A second line
// shows libjpeg-turbo's decode followed by counting its pixels, what the
// statistics cost before they were counted from the component planes.
//
//   bench_decode [pairs]   (default 11 interleaved pairs per comparison)
//
// The last line, "ratio R", is the largest median ratio ours / decode alone.

#include <turbojpeg.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/PairTiming.h"
#include "common/PhotoImage.h"
#include "minihost/jpegfile/JpegDecodeStatistics.h"
#include "minihost/statistics/BandStatistics.h"

namespace {

const double kTarget = 0.5;
const double kControlTolerance = 0.02;

std::vector<uint8_t> Encode(const benchcommon::PhotoImage& image) {
  tjhandle handle = tjInitCompress();
  const std::vector<uint8_t> pixels = image.Interleaved();
  const bool colour = image.bands.size() == 3;
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  const int failed =
      tjCompress2(handle, pixels.data(), image.width, 0, image.height, colour ? TJPF_RGB : TJPF_GRAY, &jpeg,
                  &size, colour ? TJSAMP_420 : TJSAMP_GRAY, 87, 0);
  std::vector<uint8_t> file;
  if (failed == 0) file.assign(jpeg, jpeg + size);
  tjFree(jpeg);
  tjDestroy(handle);
  return file;
}

struct Decoder {
  tjhandle handle = tjInitDecompress();
  std::vector<uint8_t> pixels;
  ~Decoder() { tjDestroy(handle); }
  // Decodes file as libjpeg-turbo shows it; false when it fails.
  bool Decode(const std::vector<uint8_t>& file, int channels, int width, int height) {
    pixels.resize(static_cast<size_t>(width) * height * channels);
    return tjDecompress2(handle, file.data(), file.size(), pixels.data(), width, 0, height,
                         channels == 3 ? TJPF_RGB : TJPF_GRAY, 0) == 0;
  }
};

bool Compare(const char* name, int channels, int pairs, double& worst) {
  const int width = 5472, height = 3648;
  const std::vector<uint8_t> file =
      Encode(benchcommon::MakePhotoImage(width, height, channels, benchcommon::Detail::Medium));
  if (file.empty()) return false;
  Decoder decoder;
  bool ok = true;
  auto ours = [&] { ok &= minihost::JpegBufferStatistics(file.data(), file.size(), file.size(), 1, 0).ok; };
  auto alone = [&] { ok &= decoder.Decode(file, channels, width, height); };
  auto decodeAndCount = [&] {
    ok &= decoder.Decode(file, channels, width, height);
    std::array<minihost::ByteStatistics, 3> bands;
    minihost::ByteStatistics::AddPixels(decoder.pixels.data(), channels, decoder.pixels.size() / channels,
                                        bands.data());
  };
  const benchcommon::PairStatistics versus = benchcommon::TimePairs(ours, alone, pairs);
  const benchcommon::PairStatistics before = benchcommon::TimePairs(ours, decodeAndCount, pairs);
  const benchcommon::PairStatistics control = benchcommon::TimePairs(ours, ours, pairs);
  const bool controlOk = std::fabs(control.medianRatio - 1.0) <= kControlTolerance;
  std::printf("(%s) 20 Mpx, %zu bytes\n", name, file.size());
  std::printf(
      "  statistics %.2f ms, libjpeg-turbo decode alone %.2f ms: ratio median %.3f (min %.3f, max %.3f), "
      "target <= %.2f: %s\n",
      versus.medianSecondsA * 1e3, versus.medianSecondsB * 1e3, versus.medianRatio, versus.minRatio,
      versus.maxRatio, kTarget, versus.medianRatio <= kTarget ? "met" : "MISSED");
  std::printf(
      "  against libjpeg-turbo decode then counting its pixels (%.2f ms): ratio median %.3f (min %.3f, "
      "max %.3f)\n",
      before.medianSecondsB * 1e3, before.medianRatio, before.minRatio, before.maxRatio);
  std::printf("  A/A control: median %.3f (min %.3f, max %.3f): %s\n", control.medianRatio, control.minRatio,
              control.maxRatio, controlOk ? "ok" : "OUTSIDE 1.00 +- 0.02, this case does not count");
  std::fflush(stdout);
  worst = std::max(worst, versus.medianRatio);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const int pairs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 11;
  int core = -1;
  if (!benchcommon::PinToOneCore(&core)) std::printf("could not pin to one core\n");
  std::printf("on core %d, %d pairs per comparison\n", core, pairs);
  double worst = 0;
  const bool ok = Compare("colour, 4:2:0", 3, pairs, worst) && Compare("grey", 1, pairs, worst);
  std::printf("ratio %.3f\n", worst);
  return ok ? 0 : 1;
}
