// Our JPEG export against TurboJPEG on the same pixels, in one process.
//
//   bench_jpeg [MODE] [--pairs N] [--sink PATH] [--profile ours|turbo]
//
// MODE: headline (default: 4:2:0 and grey at 4096 x 4096, quality 87, medium
// detail), 420, grey, grid (quality 75/87/95 x low/medium/high detail, both
// kinds, at 4096 x 4096 and 1024 x 1024), hard (the grid's quality 95 high
// detail points, its slowest for us).
//
// Ours: IPPJpeg::WriteImage from a MemoryDataSource holding planar bands (the
// host's layout) to the sink. TurboJPEG: tjCompress2 from the same pixels
// interleaved, into a preallocated tjBufSize buffer, then written to the same
// kind of sink; with whichever of flags 0 and TJFLAG_ACCURATEDCT is faster.
// Each case: 3 warm-ups, then interleaved pairs pinned to one core; the median
// per-pair ratio ours / TurboJPEG, its min and max, an A/A control (ours
// against ours) that must land within 1.00 ± 0.02 for the case to count, and
// the output guard: our file decodes with libjpeg-turbo and its size and PSNR
// are within 1 % and 0.05 dB of TurboJPEG's (or the file is more than 1 %
// smaller, its PSNR at most 0.05 dB lower). The last line is `ratio <worst>`.
// --profile runs only one encoder, 20 times per case, for a profiler.

#include <turbojpeg.h>
#include <unistd.h>

#include <boost/make_shared.hpp>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/PairTiming.h"
#include "common/PhotoImage.h"
#include "jpeg/kernels/JpegKernels.h"
#include "minihost/rasters/MemoryDataSource.h"
#include "writers/IPPJpeg.h"

namespace {

using benchcommon::Detail;

struct Case {
  bool colour;
  int side;
  int quality;
  Detail detail;
};

struct Options {
  int pairs = 31;
  std::string sink = "/dev/null";
  std::string profile;  // "ours" or "turbo": only that encoder, for a profiler
};

struct Outcome {
  double ratio = 0;
  bool controlOk = false;
  bool guardOk = false;
};

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

class OurEncoder {
 public:
  OurEncoder(const benchcommon::PhotoImage& image, int quality) : quality_(quality) {
    auto memory = boost::make_shared<minihost::MemoryDataSource>(image.width, image.height,
                                                                 static_cast<int>(image.bands.size()));
    for (size_t b = 0; b < image.bands.size(); ++b) memory->Band(static_cast<int>(b)) = image.bands[b];
    source_ = memory;
  }

  bool Write(const std::string& path) {
    const std::wstring wide = Wide(path);
    IPPJpeg writer(source_, wide.c_str(), quality_, boost::shared_ptr<ProgressReporting::ProgressMeter>());
    return writer.WriteImage();
  }

 private:
  boost::shared_ptr<tgrid::GriddedDataSource> source_;
  int quality_;
};

class TurboEncoder {
 public:
  TurboEncoder(const benchcommon::PhotoImage& image, int quality)
      : handle_(tjInitCompress()),
        pixels_(image.Interleaved()),
        width_(image.width),
        height_(image.height),
        colour_(image.bands.size() == 3),
        quality_(quality) {
    buffer_ = tjAlloc(static_cast<int>(tjBufSize(width_, height_, colour_ ? TJSAMP_420 : TJSAMP_GRAY)));
    capacity_ = tjBufSize(width_, height_, colour_ ? TJSAMP_420 : TJSAMP_GRAY);
  }
  ~TurboEncoder() {
    tjFree(buffer_);
    tjDestroy(handle_);
  }
  TurboEncoder(const TurboEncoder&) = delete;
  TurboEncoder& operator=(const TurboEncoder&) = delete;

  void set_flags(int flags) { flags_ = flags; }
  int flags() const { return flags_; }

  // Compresses and writes the stream to path; false on any failure.
  bool Write(const std::string& path) {
    unsigned long size = capacity_;
    if (tjCompress2(handle_, pixels_.data(), width_, 0, height_, colour_ ? TJPF_RGB : TJPF_GRAY, &buffer_,
                    &size, colour_ ? TJSAMP_420 : TJSAMP_GRAY, quality_, flags_ | TJFLAG_NOREALLOC) != 0) {
      return false;
    }
    size_ = size;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(buffer_, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
  }

  std::vector<uint8_t> Stream() const { return std::vector<uint8_t>(buffer_, buffer_ + size_); }
  const std::vector<uint8_t>& pixels() const { return pixels_; }

 private:
  tjhandle handle_;
  std::vector<uint8_t> pixels_;
  int width_, height_;
  bool colour_;
  int quality_;
  int flags_ = 0;
  unsigned char* buffer_ = nullptr;
  unsigned long capacity_ = 0;
  unsigned long size_ = 0;
};

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return bytes;
  uint8_t chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  std::fclose(file);
  return bytes;
}

// Decodes with libjpeg-turbo into the source's layout; empty on failure.
std::vector<uint8_t> Decode(const std::vector<uint8_t>& stream, int width, int height, bool colour) {
  tjhandle handle = tjInitDecompress();
  int w = 0, h = 0, subsampling = 0, colourspace = 0;
  std::vector<uint8_t> pixels;
  if (tjDecompressHeader3(handle, stream.data(), stream.size(), &w, &h, &subsampling, &colourspace) == 0 &&
      w == width && h == height) {
    pixels.resize(static_cast<size_t>(width) * height * (colour ? 3 : 1));
    if (tjDecompress2(handle, stream.data(), stream.size(), pixels.data(), width, 0, height,
                      colour ? TJPF_RGB : TJPF_GRAY, TJFLAG_ACCURATEDCT) != 0) {
      pixels.clear();
    }
  }
  tjDestroy(handle);
  return pixels;
}

std::string Describe(const Case& c) {
  char text[128];
  std::snprintf(text, sizeof(text), "%s %dx%d q%d %s detail", c.colour ? "RGB->4:2:0" : "grey", c.side,
                c.side, c.quality, benchcommon::DetailName(c.detail));
  return text;
}

Outcome RunCase(const Case& c, const Options& options) {
  const benchcommon::PhotoImage image =
      benchcommon::MakePhotoImage(c.side, c.side, c.colour ? 3 : 1, c.detail);
  OurEncoder ours(image, c.quality);
  TurboEncoder turbo(image, c.quality);
  const double megapixels = static_cast<double>(c.side) * c.side / 1e6;
  std::printf("case %s\n", Describe(c).c_str());
  if (!options.profile.empty()) {
    constexpr int kRuns = 20;
    const bool runOurs = options.profile == "ours";
    double total = 0;
    for (int i = 0; i < kRuns; ++i) {
      total += benchcommon::TimeOnce([&] { runOurs ? ours.Write(options.sink) : turbo.Write(options.sink); });
    }
    std::printf("  %s only: %d runs, mean %.2f ms\n", options.profile.c_str(), kRuns, total / kRuns * 1e3);
    return Outcome();
  }

  // TurboJPEG with the faster of its two forward DCTs.
  double best = 1e30;
  int bestFlags = 0;
  for (int flags : {0, TJFLAG_ACCURATEDCT}) {
    turbo.set_flags(flags);
    turbo.Write(options.sink);
    double fastest = 1e30;
    for (int i = 0; i < 3; ++i)
      fastest = std::min(fastest, benchcommon::TimeOnce([&] { turbo.Write(options.sink); }));
    if (fastest < best) best = fastest, bestFlags = flags;
  }
  turbo.set_flags(bestFlags);
  std::printf("  TurboJPEG flags: %s\n", bestFlags == 0 ? "0 (default DCT)" : "TJFLAG_ACCURATEDCT");

  bool failed = false;
  const auto runOurs = [&] { failed |= !ours.Write(options.sink); };
  const auto runTurbo = [&] { failed |= !turbo.Write(options.sink); };
  const benchcommon::PairStatistics stats = benchcommon::TimePairs(runOurs, runTurbo, options.pairs);
  const benchcommon::PairStatistics control = benchcommon::TimePairs(runOurs, runOurs, options.pairs);
  if (failed) std::printf("  ERROR: an encode failed\n");

  std::printf("  ours %.2f ms (%.0f Mpixel/s), TurboJPEG %.2f ms (%.0f Mpixel/s)\n",
              stats.medianSecondsA * 1e3, megapixels / stats.medianSecondsA, stats.medianSecondsB * 1e3,
              megapixels / stats.medianSecondsB);
  std::printf("  %d pairs: median ratio ours/TurboJPEG %.3f, min %.3f, max %.3f\n", stats.pairs,
              stats.medianRatio, stats.minRatio, stats.maxRatio);
  Outcome outcome;
  outcome.ratio = stats.medianRatio;
  outcome.controlOk = std::fabs(control.medianRatio - 1.0) <= 0.02;
  std::printf("  A/A control: median %.3f, min %.3f, max %.3f: %s\n", control.medianRatio, control.minRatio,
              control.maxRatio, outcome.controlOk ? "ok" : "OUTSIDE 1.00 +- 0.02, this case does not count");

  // Output guard, against TurboJPEG with its accurate DCT (ours is an accurate
  // DCT) and, for information, with the flags timed.
  const std::string file = "/dev/shm/bench_jpeg_" + std::to_string(getpid()) + ".jpg";
  const bool wrote = ours.Write(file);
  const std::vector<uint8_t> ourStream = ReadFile(file);
  std::remove(file.c_str());
  const std::vector<uint8_t> ourPixels = Decode(ourStream, c.side, c.side, c.colour);
  if (!wrote || ourPixels.empty()) {
    std::printf("  guard: FAILED, our file does not decode with libjpeg-turbo\n");
    return outcome;
  }
  const double ourPsnr = benchcommon::Psnr(turbo.pixels(), ourPixels);
  for (int flags : {TJFLAG_ACCURATEDCT, bestFlags}) {
    turbo.set_flags(flags);
    turbo.Write("/dev/null");
    const std::vector<uint8_t> turboStream = turbo.Stream();
    const std::vector<uint8_t> turboPixels = Decode(turboStream, c.side, c.side, c.colour);
    if (turboPixels.empty()) {
      std::printf("  guard: TurboJPEG's own file does not decode\n");
      return outcome;
    }
    const double turboPsnr = benchcommon::Psnr(turbo.pixels(), turboPixels);
    const double sizeChange =
        100.0 * (static_cast<double>(ourStream.size()) / static_cast<double>(turboStream.size()) - 1.0);
    const bool within = std::fabs(sizeChange) <= 1.0 && std::fabs(ourPsnr - turboPsnr) <= 0.05;
    // A file more than 1 % smaller whose PSNR is no more than 0.05 dB lower is
    // a better file, not a regression: the guard passes it and says so.
    const bool better = sizeChange < -1.0 && ourPsnr - turboPsnr >= -0.05;
    const bool accurate = flags == TJFLAG_ACCURATEDCT;
    if (accurate) outcome.guardOk = within || better;
    std::printf(
        "  guard vs %s: size ours %zu, TurboJPEG %zu (%+.2f %%); PSNR ours %.3f dB, TurboJPEG %.3f dB "
        "(%+.3f dB): %s\n",
        accurate ? "TJFLAG_ACCURATEDCT" : "flags 0", ourStream.size(), turboStream.size(), sizeChange,
        ourPsnr, turboPsnr, ourPsnr - turboPsnr,
        within   ? "within 1 % / 0.05 dB"
        : better ? "smaller by more than 1 %, PSNR at most 0.05 dB lower (passes)"
                 : (accurate ? "OUTSIDE 1 % / 0.05 dB" : "outside (informative)"));
    if (bestFlags == TJFLAG_ACCURATEDCT) break;
  }
  std::fflush(stdout);
  return outcome;
}

std::vector<Case> CasesOf(const std::string& mode) {
  if (mode == "headline") return {{true, 4096, 87, Detail::Medium}, {false, 4096, 87, Detail::Medium}};
  if (mode == "420") return {{true, 4096, 87, Detail::Medium}};
  if (mode == "grey") return {{false, 4096, 87, Detail::Medium}};
  if (mode == "hard") {
    std::vector<Case> cases;
    for (int side : {4096, 1024}) {
      for (bool colour : {true, false}) cases.push_back({colour, side, 95, Detail::High});
    }
    return cases;
  }
  if (mode == "grid") {
    std::vector<Case> cases;
    for (int side : {4096, 1024}) {
      for (bool colour : {true, false}) {
        for (int quality : {75, 87, 95}) {
          for (Detail detail : {Detail::Low, Detail::Medium, Detail::High}) {
            cases.push_back({colour, side, quality, detail});
          }
        }
      }
    }
    return cases;
  }
  return {};
}

int Usage() {
  std::fprintf(
      stderr,
      "usage: bench_jpeg [headline|420|grey|grid|hard] [--pairs N] [--sink PATH] [--profile ours|turbo]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = "headline";
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--pairs" && i + 1 < argc) {
      options.pairs = std::atoi(argv[++i]);
      if (options.pairs < 1) return Usage();
    } else if (arg == "--profile" && i + 1 < argc) {
      options.profile = argv[++i];
      if (options.profile != "ours" && options.profile != "turbo") return Usage();
    } else if (arg == "--sink" && i + 1 < argc) {
      options.sink = argv[++i];
    } else if (arg[0] != '-') {
      mode = arg;
    } else {
      return Usage();
    }
  }
  const std::vector<Case> cases = CasesOf(mode);
  if (cases.empty()) return Usage();

  int core = -1;
  if (benchcommon::PinToOneCore(&core)) {
    std::printf("pinned to core %d\n", core);
  } else {
    std::printf("could not pin to one core; timings may be noisy\n");
  }
  std::printf("kernel target: %s%s\n", jpegk::SelectKernels().target,
              std::getenv("EXPORTFORMATS_FORCE_SCALAR") ? " (EXPORTFORMATS_FORCE_SCALAR set)" : "");
  std::printf("sink: %s, %d pairs per case\n", options.sink.c_str(), options.pairs);

  double worst = 0;
  bool allCount = true, allGuarded = true;
  for (const Case& c : cases) {
    const Outcome outcome = RunCase(c, options);
    worst = std::max(worst, outcome.ratio);
    allCount &= outcome.controlOk;
    allGuarded &= outcome.guardOk;
  }
  if (!allCount) std::printf("note: an A/A control fell outside 1.00 +- 0.02; rerun on a quieter machine\n");
  if (!allGuarded) std::printf("note: the output guard failed for at least one case\n");
  std::printf("ratio %.3f\n", worst);
  return 0;
}
