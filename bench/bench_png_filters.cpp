// Compressed size and time of the PNG encoder for each row-filter selection,
// on a photo-like and a map-like raster, grey + alpha and RGBA, beside libpng
// used directly with the none filter and with its own all-filter heuristic
// (which the encoder's "all", choosing per row, must match byte for byte).
// Each time is the median of kRuns encodings, so that one slow run on a shared
// machine does not pass for a difference between filters.

#include <png.h>

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

#include "common/PngBenchImages.h"
#include "minihost/rasters/MemoryDataSource.h"
#include "png/PNGEncoder.h"
#include "uic/BaseStream.h"

namespace {

const long kSize = 2048;
const int kRuns = 5;

// Counts bytes; keeps none.
class CountingStream : public UIC::BaseStreamOutput {
 public:
  int Size(TSize&) override { return 1; }
  int Position(TPosition& position) override {
    position = bytes;
    return 0;
  }
  int Write(const void*, TSize size, TSize& written) override {
    bytes += size;
    written = size;
    return 0;
  }
  int Seek(TOffset, SeekOrigin) override { return 0; }
  uint64_t bytes = 0;
};

struct Result {
  uint64_t bytes = 0;
  double milliseconds = 0;
  bool ok = false;
};

Result Encode(const boost::shared_ptr<minihost::MemoryDataSource>& source, int bands,
              const unsigned char selections[5]) {
  UIC::ImageDescription image;
  image.rect.width = kSize;
  image.rect.height = kSize;
  image.channels = bands + 1;
  image.colour = bands == 1 ? UIC::ColourGreyAlpha : UIC::ColourRGBA;
  image.channelFormat.assign(static_cast<size_t>(bands + 1), UIC::ChannelFormat());
  image.pixelSize = bands + 1;
  image.lineStep = static_cast<int>(kSize) * (bands + 1);

  CountingStream stream;
  UIC::PNGEncoder encoder;
  const auto start = std::chrono::steady_clock::now();
  Result result;
  result.ok = encoder.Open() == 0 && encoder.SelectFilters(selections) == 0 &&
              encoder.AttachDataSource(source) == 0 && encoder.AttachOutput(&stream) == 0 &&
              encoder.DescribeImage(image) == 0 && encoder.EmitHeader() == 0 && encoder.EmitData() == 0;
  result.milliseconds =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  result.bytes = stream.bytes;
  return result;
}

void CountBytes(png_structp png, png_bytep, size_t length) {
  *static_cast<uint64_t*>(png_get_io_ptr(png)) += length;
}

// One libpng call under its error exit.
template <typename Png, typename... Params, typename... Args>
bool Guarded(png_structp png, void (*fn)(Png, Params...), Args... args) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  fn(png, args...);
  return true;
}

// libpng used directly with a filter mask: same library, same zlib defaults,
// same rows. The five selections cannot name the "none" filter, and libpng's
// own all-filter heuristic is the mark the encoder's per-row choice must meet.
Result EncodeLibpng(const pngbench::PngBenchImage& image, int mask) {
  const int bands = static_cast<int>(image.bands.size());
  const size_t rowBytes = static_cast<size_t>(kSize) * static_cast<size_t>(bands + 1);
  const std::vector<uint8_t> pixels = image.Interleaved();
  Result result;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  const auto start = std::chrono::steady_clock::now();
  result.ok =
      Guarded(png, png_set_write_fn, static_cast<png_voidp>(&result.bytes), &CountBytes,
              static_cast<png_flush_ptr>(nullptr)) &&
      Guarded(png, png_set_filter, PNG_FILTER_TYPE_BASE, mask) &&
      Guarded(png, png_set_IHDR, info, static_cast<png_uint_32>(kSize), static_cast<png_uint_32>(kSize), 8,
              bands == 1 ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
              PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE) &&
      Guarded(png, png_write_info, static_cast<png_const_inforp>(info));
  for (long y = 0; result.ok && y < kSize; ++y) {
    result.ok = Guarded(png, png_write_row, static_cast<png_const_bytep>(pixels.data() + y * rowBytes));
  }
  result.ok = result.ok && Guarded(png, png_write_end, info);
  result.milliseconds =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  png_destroy_write_struct(&png, &info);
  return result;
}

// The bytes of the last run, ok when every run was, the median time of kRuns.
Result MedianOfRuns(const std::function<Result()>& encode) {
  std::vector<double> times;
  Result result;
  bool ok = true;
  for (int run = 0; run < kRuns; ++run) {
    result = encode();
    ok = ok && result.ok;
    times.push_back(result.milliseconds);
  }
  std::nth_element(times.begin(), times.begin() + kRuns / 2, times.end());
  result.milliseconds = times[kRuns / 2];
  result.ok = ok;
  return result;
}

}  // namespace

int main() {
  struct Selection {
    const char* name;
    unsigned char flags[5];
  };
  const Selection selections[] = {{"(no selection)", {0, 0, 0, 0, 0}},
                                  {"sub", {1, 0, 0, 0, 0}},
                                  {"up", {0, 1, 0, 0, 0}},
                                  {"avg", {0, 0, 1, 0, 0}},
                                  {"paeth", {0, 0, 0, 1, 0}},
                                  {"all", {0, 0, 0, 0, 1}}};
  std::printf("%-6s %-10s %-14s %12s %9s %10s\n", "image", "layout", "filter", "bytes", "ms", "vs all");
  int failures = 0;
  for (pngbench::Content content : {pngbench::Content::Photo, pngbench::Content::Map}) {
    for (int bands : {1, 3}) {
      const pngbench::PngBenchImage image = pngbench::MakePngBenchImage(kSize, kSize, bands, content);
      auto source = image.Source();
      std::vector<Result> results;
      std::vector<const char*> names;
      results.push_back(MedianOfRuns([&] { return EncodeLibpng(image, PNG_FILTER_NONE); }));
      names.push_back("none (libpng)");
      results.push_back(MedianOfRuns([&] { return EncodeLibpng(image, PNG_ALL_FILTERS); }));
      names.push_back("all (libpng)");
      for (const Selection& selection : selections) {
        results.push_back(MedianOfRuns([&] { return Encode(source, bands, selection.flags); }));
        names.push_back(selection.name);
      }
      const double all = static_cast<double>(results.back().bytes);
      for (size_t i = 0; i < results.size(); ++i) {
        if (!results[i].ok) ++failures;
        std::printf("%-6s %-10s %-14s %12llu %9.1f %+9.2f%%%s\n", pngbench::ContentName(content),
                    bands == 1 ? "grey+alpha" : "RGBA", names[i],
                    static_cast<unsigned long long>(results[i].bytes), results[i].milliseconds,
                    100.0 * (static_cast<double>(results[i].bytes) - all) / all,
                    results[i].ok ? "" : "  FAILED");
      }
    }
  }
  return failures == 0 ? 0 : 1;
}
