// PNG export speed side by side: IPPPng::WriteImage from a memory raster
// (planar bands + mask, the host's layout) against libpng used directly with
// its default adaptive filtering and against libspng's defaults, on the same
// pixels, each writing a file on /dev/shm. Pairs are interleaved on one core;
// an A/A control (ours against ours) must stay within 1.00 ± 0.02.
//
// bench_png [size [pairs]]: size × size pixels (default 1024), pairs per
// comparison (default 31, at least 31). The last line, "ratio R", is the
// largest median time ratio of ours against either peer over all images.

#include <png.h>
#include <spng.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/PairTiming.h"
#include "common/PngBenchImages.h"
#include "writers/IPPPng.h"

namespace {

// Encodes four generated images, photo and map each as grey + alpha and RGBA, with three PNG
// writers and compares file size and time. For each image, every writer first runs once so that
// its file can be measured, then the same closures are timed in pairs. Results gather in Row
// records, from which the final table, the target verdict and the worst ratio are computed. An
// encoder failure in any call, timed or not, sets one shared flag that decides the exit status
// together with the control.
const int kWarmUps = 3;
// Largest accepted distance of the control's median from 1: 1.015 passes, 1.030 does not.
const double kControlTolerance = 0.02;
// The time targets are upper limits on ours divided by the peer, so 0.95 asks for at least 5 %
// less time than libpng.
const double kLibpngTarget = 0.95;
const double kLibspngTarget = 0.85;
const double kSizeTarget = 1.01;

// A file that cannot be opened gives an empty vector, which shows up as size 0.
std::vector<uint8_t> ReadAll(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (FILE* file = std::fopen(path.c_str(), "rb")) {
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
      bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(file);
  }
  return bytes;
}

// A new writer is built for each call, so its construction is part of the measured time. The
// pixels come from source.
bool WriteOurs(const pngbench::PngBenchImage&, boost::shared_ptr<tgrid::GriddedDataSource> source,
               const std::wstring& path) {
  IPPPng writer(source, path.c_str(), boost::shared_ptr<ProgressReporting::ProgressMeter>());
  return writer.WriteImage();
}

// libpng as an application would use it: default filters and zlib settings.
bool WriteLibpng(const pngbench::PngBenchImage& image, const std::vector<uint8_t>& pixels,
                 const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  bool ok = false;
  // libpng reports errors by jumping back here with a non-zero value, which skips the rest of the
  // block and leaves ok false.
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 image.bands.size() == 1 ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    // The extra sample per pixel is alpha: at width 1024 a row takes 2048 bytes for grey + alpha
    // and 4096 for RGBA.
    const size_t rowBytes = static_cast<size_t>(image.width) * (image.bands.size() + 1);
    for (long y = 0; y < image.height; ++y)
      png_write_row(png, pixels.data() + static_cast<size_t>(y) * rowBytes);
    png_write_end(png, info);
    ok = true;
  }
  png_destroy_write_struct(&png, &info);
  // fclose comes first in the condition so that the file is closed even when encoding failed. It
  // also reports buffered data that could not be written.
  return std::fclose(file) == 0 && ok;
}

bool WriteLibspng(const pngbench::PngBenchImage& image, const std::vector<uint8_t>& pixels,
                  const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
  // Zero initialisation also sets the compression, filter and interlace fields, where 0 means the
  // standard methods and no interlacing.
  spng_ihdr ihdr = {};
  ihdr.width = static_cast<uint32_t>(image.width);
  ihdr.height = static_cast<uint32_t>(image.height);
  ihdr.bit_depth = 8;
  ihdr.color_type =
      image.bands.size() == 1 ? SPNG_COLOR_TYPE_GRAYSCALE_ALPHA : SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  // The null test must come first, and each later step runs only if the one before returned 0.
  // SPNG_FMT_PNG says the pixels already have the layout given in the header; FINALIZE completes
  // the file after the image data.
  const bool ok =
      ctx != nullptr && spng_set_png_file(ctx, file) == 0 && spng_set_ihdr(ctx, &ihdr) == 0 &&
      spng_encode_image(ctx, pixels.data(), pixels.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) == 0;
  spng_ctx_free(ctx);
  return std::fclose(file) == 0 && ok;
}

void PrintPairs(const char* what, const benchcommon::PairStatistics& r) {
  std::printf("    %-22s median %.3f  min %.3f  max %.3f  (%.1f ms vs %.1f ms, %d pairs)\n", what,
              r.medianRatio, r.minRatio, r.maxRatio, 1000 * r.medianSecondsA, 1000 * r.medianSecondsB,
              r.pairs);
}

struct Row {
  std::string image, layout;
  size_t ours = 0, libpng = 0, libspng = 0;
  bool identical = false;
  benchcommon::PairStatistics vsLibpng, vsLibspng, control;
};

}  // namespace

int main(int argc, char** argv) {
  const long size = argc > 1 ? std::atol(argv[1]) : 1024;
  // Smaller requests are raised to 31, and so is text that atoi turns into 0.
  const int pairs = std::max(31, argc > 2 ? std::atoi(argv[2]) : 31);
  if (size <= 0) {
    std::fprintf(stderr, "usage: bench_png [size [pairs]]\n");
    return 2;
  }
  // Line buffering shows each result as soon as it is ready, even when the output goes to a pipe
  // or file.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  int core = -1;
  // A refused pin does not stop the run; it goes on unpinned and prints core -1.
  if (!benchcommon::PinToOneCore(&core)) core = -1;
  std::printf(
      "PNG export, %ld x %ld, %d warm-ups, %d interleaved pairs per comparison, core %d, files on /dev/shm\n",
      size, size, kWarmUps, pairs, core);
  std::printf("libpng %s, zlib %s, libspng %s\n", PNG_LIBPNG_VER_STRING, zlibVersion(),
              spng_version_string());

  // The process id keeps simultaneous runs from writing to each other's files.
  const std::string stem = "/dev/shm/bench_png_" + std::to_string(getpid());
  const std::string oursPath = stem + "_ours.png", libpngPath = stem + "_libpng.png",
                    libspngPath = stem + "_libspng.png";
  // Widening character by character is enough because the path is plain ASCII.
  const std::wstring oursWide(oursPath.begin(), oursPath.end());

  std::vector<Row> rows;
  bool failed = false;
  for (pngbench::Content content : {pngbench::Content::Photo, pngbench::Content::Map}) {
    for (int bands : {1, 3}) {
      const pngbench::PngBenchImage image = pngbench::MakePngBenchImage(size, size, bands, content);
      // Interleaving happens once, outside the timing, so both peers receive ready-made rows,
      // while our writer fetches its pixels from source within its measured time.
      const std::vector<uint8_t> pixels = image.Interleaved();
      boost::shared_ptr<tgrid::GriddedDataSource> source = image.Source();
      Row row;
      row.image = pngbench::ContentName(content);
      row.layout = bands == 1 ? "grey+alpha" : "RGBA";
      std::printf("%s %s\n", row.image.c_str(), row.layout.c_str());

      // The |= always evaluates the call, so an encoder keeps running after a failure and the flag
      // never goes back to false.
      const auto ours = [&] { failed |= !WriteOurs(image, source, oursWide); };
      const auto libpng = [&] { failed |= !WriteLibpng(image, pixels, libpngPath); };
      const auto libspng = [&] { failed |= !WriteLibspng(image, pixels, libspngPath); };
      ours();
      libpng();
      libspng();
      const std::vector<uint8_t> oursBytes = ReadAll(oursPath), libpngBytes = ReadAll(libpngPath);
      row.ours = oursBytes.size();
      row.libpng = libpngBytes.size();
      row.libspng = ReadAll(libspngPath).size();
      row.identical = oursBytes == libpngBytes;

      // Ours is side A in each comparison, so a ratio below 1 means ours is faster.
      row.vsLibpng = benchcommon::TimePairs(ours, libpng, pairs, kWarmUps);
      PrintPairs("ours / libpng", row.vsLibpng);
      row.vsLibspng = benchcommon::TimePairs(ours, libspng, pairs, kWarmUps);
      PrintPairs("ours / libspng", row.vsLibspng);
      row.control = benchcommon::TimePairs(ours, ours, pairs, kWarmUps);
      PrintPairs("A/A ours / ours", row.control);
      rows.push_back(row);
    }
  }
  std::remove(oursPath.c_str());
  std::remove(libpngPath.c_str());
  std::remove(libspngPath.c_str());

  std::printf("\n%-6s %-10s %10s %10s %10s %9s %9s %10s %11s %6s\n", "image", "layout", "ours B", "libpng B",
              "libspng B", "size/png", "size/spng", "t/libpng", "t/libspng", "A/A");
  double worst = 0;
  bool controlOk = true, targetsMet = true;
  for (const Row& r : rows) {
    const double sizeRatio = static_cast<double>(r.ours) / static_cast<double>(r.libpng);
    std::printf("%-6s %-10s %10zu %10zu %10zu %9.4f %9.4f %10.3f %11.3f %6.3f%s\n", r.image.c_str(),
                r.layout.c_str(), r.ours, r.libpng, r.libspng, sizeRatio,
                static_cast<double>(r.ours) / static_cast<double>(r.libspng), r.vsLibpng.medianRatio,
                r.vsLibspng.medianRatio, r.control.medianRatio, r.identical ? "  identical to libpng" : "");
    // Only the two peer comparisons count here, not the control: medians of 0.90 and 0.80 raise
    // worst to at least 0.90.
    worst = std::max({worst, r.vsLibpng.medianRatio, r.vsLibspng.medianRatio});
    if (std::abs(r.control.medianRatio - 1.0) > kControlTolerance) controlOk = false;
    // Size is judged against libpng alone; the ratio to libspng is only printed.
    if (r.vsLibpng.medianRatio > kLibpngTarget || r.vsLibspng.medianRatio > kLibspngTarget ||
        sizeRatio > kSizeTarget) {
      targetsMet = false;
    }
  }
  std::printf("targets: ours/libpng <= %.2f at size <= %.2f, ours/libspng <= %.2f: %s\n", kLibpngTarget,
              kSizeTarget, kLibspngTarget, targetsMet ? "met" : "NOT met");
  if (!controlOk)
    std::printf("A/A control outside 1.00 +- %.2f: this run does not count\n", kControlTolerance);
  if (failed) std::printf("an encoder FAILED\n");
  std::printf("ratio %.3f\n", worst);
  // Missed targets are reported in the text but leave the exit status at 0; a failed encoder or a
  // control out of tolerance gives 1.
  return failed || !controlOk ? 1 : 0;
}
