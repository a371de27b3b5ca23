// Compressed size and time of the PNG encoder for each row-filter selection,
// on a photo-like and a map-like raster, grey + alpha and RGBA.

#include <png.h>

#include <boost/make_shared.hpp>
#include <chrono>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "minihost/MemoryDataSource.h"
#include "png/PNGEncoder.h"
#include "uic/BaseStream.h"

namespace {

const long kSize = 2048;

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

uint32_t Hash(uint32_t x, uint32_t y, uint32_t band) {
  uint32_t h = x * 0x9E3779B1u ^ y * 0x85EBCA77u ^ band * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}

uint8_t Clamp(double v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Gradients, a few hard edges, a smooth texture and a little noise.
uint8_t Photo(int band, long x, long y) {
  double v = 90.0 * x / kSize + 70.0 * y / kSize + 30.0 * band;
  if (x > kSize / 3 && y < kSize / 2) v += 45;
  if ((x - 1400) * (x - 1400) + (y - 1300) * (y - 1300) < 300 * 300) v -= 60;
  v += 18.0 * std::sin(x * 0.045 + band) * std::cos(y * 0.061);
  v += static_cast<double>(Hash(x, y, band) % 17) - 8.0;
  return Clamp(v);
}

// Flat regions from a small palette, a grid of lines and two diagonal roads.
uint8_t Map(int band, long x, long y) {
  static const uint8_t kPalette[6][3] = {{230, 230, 210}, {180, 210, 160}, {160, 190, 230},
                                         {240, 200, 150}, {200, 200, 200}, {250, 250, 250}};
  if (x % 256 < 2 || y % 256 < 2) return 40;
  if (std::labs(x - y) < 4 || std::labs(x + y - 2600) < 3) return band == 0 ? 200 : 60;
  const uint32_t region =
      Hash(static_cast<uint32_t>(x / 160 + (y / 97) % 3), static_cast<uint32_t>(y / 120), 7) % 6;
  return kPalette[region][band % 3];
}

uint8_t MaskAt(long x, long y) {
  return x + y < 300 || (x - 600) * (x - 600) + (y - 1500) * (y - 1500) < 200 * 200 ? 0 : 255;
}

boost::shared_ptr<minihost::MemoryDataSource> MakeSource(int bands, bool photo) {
  auto source = boost::make_shared<minihost::MemoryDataSource>(kSize, kSize, bands);
  source->SetGenerator([photo](int band, long row, long first, long count, uint8_t* out) {
    for (long i = 0; i < count; ++i) out[i] = photo ? Photo(band, first + i, row) : Map(band, first + i, row);
  });
  std::vector<uint8_t> mask(static_cast<size_t>(kSize * kSize));
  for (long y = 0; y < kSize; ++y) {
    for (long x = 0; x < kSize; ++x) mask[y * kSize + x] = MaskAt(x, y);
  }
  source->SetMask(std::move(mask));
  return source;
}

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

// The five selections cannot ask for the "none" filter alone (no selection
// leaves libpng's default, all filters), so that row is written with libpng
// directly: same library, same zlib defaults, same rows.
Result EncodeNoneFilter(int bands, bool photo) {
  const int channels = bands + 1;
  std::vector<uint8_t> row(static_cast<size_t>(kSize * channels));
  Result result;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  const auto start = std::chrono::steady_clock::now();
  result.ok =
      Guarded(png, png_set_write_fn, static_cast<png_voidp>(&result.bytes), &CountBytes,
              static_cast<png_flush_ptr>(nullptr)) &&
      Guarded(png, png_set_filter, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE) &&
      Guarded(png, png_set_IHDR, info, static_cast<png_uint_32>(kSize), static_cast<png_uint_32>(kSize), 8,
              bands == 1 ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
              PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE) &&
      Guarded(png, png_write_info, static_cast<png_const_inforp>(info));
  for (long y = 0; result.ok && y < kSize; ++y) {
    for (long x = 0; x < kSize; ++x) {
      for (int b = 0; b < bands; ++b) row[x * channels + b] = photo ? Photo(b, x, y) : Map(b, x, y);
      row[x * channels + bands] = MaskAt(x, y);
    }
    result.ok = Guarded(png, png_write_row, static_cast<png_const_bytep>(row.data()));
  }
  result.ok = result.ok && Guarded(png, png_write_end, info);
  result.milliseconds =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  png_destroy_write_struct(&png, &info);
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
  for (bool photo : {true, false}) {
    for (int bands : {1, 3}) {
      auto source = MakeSource(bands, photo);
      std::vector<Result> results;
      std::vector<const char*> names;
      results.push_back(EncodeNoneFilter(bands, photo));
      names.push_back("none (libpng)");
      for (const Selection& selection : selections) {
        results.push_back(Encode(source, bands, selection.flags));
        names.push_back(selection.name);
      }
      const double all = static_cast<double>(results.back().bytes);
      for (size_t i = 0; i < results.size(); ++i) {
        if (!results[i].ok) ++failures;
        std::printf("%-6s %-10s %-14s %12llu %9.1f %+9.2f%%%s\n", photo ? "photo" : "map",
                    bands == 1 ? "grey+alpha" : "RGBA", names[i],
                    static_cast<unsigned long long>(results[i].bytes), results[i].milliseconds,
                    100.0 * (static_cast<double>(results[i].bytes) - all) / all,
                    results[i].ok ? "" : "  FAILED");
      }
    }
  }
  return failures == 0 ? 0 : 1;
}
