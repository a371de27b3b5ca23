// The per-row filter choice against libpng's own adaptive heuristic: the
// encoder must write byte for byte the stream libpng writes when it is given
// the same rows and the same filter mask and tries every filter itself.

#include <gtest/gtest.h>
#include <png.h>

#include <boost/make_shared.hpp>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <functional>
#include <vector>

#include "png/RowFilterSums.h"
#include "tests/module/png/PngTestSupport.h"

namespace {

using Generator = std::function<uint8_t(long x, long y, int band)>;

// Mixes a position into a repeatable 32-bit value, relying on unsigned wrap-around. The shifts
// carry high bits down into the low ones, which matters because callers use both remainders and
// the top byte.
uint32_t Hash(uint32_t x, uint32_t y, uint32_t band) {
  uint32_t h = x * 0x9E3779B1u ^ y * 0x85EBCA77u ^ band * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  return h ^ (h >> 12);
}

// Gradients, an edge and a little noise: rows where sub, up, average and
// Paeth all win somewhere.
uint8_t Photo(long x, long y, int band) {
  const double fx = static_cast<double>(x), fy = static_cast<double>(y);
  double v = 0.4 * fx + 0.3 * fy + 30.0 * band + 20.0 * std::sin(fx * 0.05 + band) * std::cos(fy * 0.07);
  if (x > 40 && y < 60) v += 45;
  // The remainder runs from 0 to 12, so the noise lies between -6 and +6.
  v += static_cast<double>(Hash(static_cast<uint32_t>(x), static_cast<uint32_t>(y), band) % 13) - 6.0;
  // Clamped before the cast, because converting a double outside the range of uint8_t is
  // undefined. At the origin of band 0 the other terms are zero, so the noise alone can make v
  // negative.
  return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Flat regions, grid lines and a diagonal: many ties between filters.
uint8_t Map(long x, long y, int band) {
  if (x % 32 < 2 || y % 32 < 2) return 40;
  if (std::labs(x - y) < 3) return band == 0 ? 200 : 60;
  // Cells of 20 by 15 pixels share one level of 150, 180, 210 or 240. The fixed 7 in place of the
  // band gives the bands the same level, 10 apart. In band 2 the top level makes 260, which the
  // cast wraps to 4.
  return static_cast<uint8_t>(
      150 + 30 * (Hash(static_cast<uint32_t>(x / 20), static_cast<uint32_t>(y / 15), 7) % 4) + band * 10);
}

uint8_t Flat(long, long, int band) { return static_cast<uint8_t>(100 + band); }

uint8_t Noise(long x, long y, int band) {
  return static_cast<uint8_t>(Hash(static_cast<uint32_t>(x), static_cast<uint32_t>(y), band) >> 24);
}

// Fills the bands from a generator and adds a mask with one round hole, so that the alpha samples
// also change along and between rows.
boost::shared_ptr<minihost::MemoryDataSource> MakeSource(long width, long height, int bands,
                                                         const Generator& generate) {
  auto source = boost::make_shared<minihost::MemoryDataSource>(width, height, bands);
  std::vector<uint8_t> mask(static_cast<size_t>(width * height));
  for (long y = 0; y < height; ++y) {
    for (long x = 0; x < width; ++x) {
      const size_t at = static_cast<size_t>(y * width + x);
      for (int b = 0; b < bands; ++b) source->Band(b)[at] = generate(x, y, b);
      // The hole is centred at (width / 2, height / 3), with a squared radius of width * height /
      // 16. For 157 by 96 that is 942, a radius of about 30. For 1 by 1 the integer division gives
      // 0, and the strict comparison leaves the pixel valid.
      mask[at] = (x - width / 2) * (x - width / 2) + (y - height / 3) * (y - height / 3) < width * height / 16
                     ? 0
                     : 255;
    }
  }
  source->SetMask(std::move(mask));
  source->SetStripLayout(7, 0);
  return source;
}

// libpng calls this for each piece of output. The pointer is the vector handed to
// png_set_write_fn, so that vector must outlive the png struct.
void AppendBytes(png_structp png, png_bytep data, size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// The same rows written by libpng alone, which tries every filter of the mask on each row.
std::vector<uint8_t> LibpngStream(const std::vector<uint8_t>& pixels, long width, long height, int bands,
                                  int mask) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(bands + 1);
  // libpng reports errors by jumping back here, as no error handler of our own was given. The
  // empty result tells the test that the reference stream could not be made.
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, &AppendBytes, nullptr);
  // Set before the first row, since libpng prepares its filter buffers there. A mask of 0 is
  // PNG_FILTER_VALUE_NONE and makes libpng write the rows unfiltered.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, mask);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               bands == 1 ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_write_info(png, info);
  // The rows lie back to back with no padding. A three-band image of width 157 has 628 bytes per
  // row, so row 2 starts at byte 1256.
  for (long y = 0; y < height; ++y) png_write_row(png, pixels.data() + static_cast<size_t>(y) * rowBytes);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Runs the encoder with a given filter selection. The && chain stops at the first step that fails
// and gives an empty vector, which the size check in the test then reports.
std::vector<uint8_t> OurStream(const boost::shared_ptr<minihost::MemoryDataSource>& source,
                               const unsigned char selections[5]) {
  const int width = static_cast<int>(source->Width());
  const int height = static_cast<int>(source->Height());
  testsupport::MemoryStream stream;
  UIC::PNGEncoder encoder;
  const bool written =
      encoder.Open() == 0 && encoder.SelectFilters(selections) == 0 &&
      encoder.AttachDataSource(source) == 0 && encoder.AttachOutput(&stream) == 0 &&
      encoder.DescribeImage(pngtest::AlphaDescription(width, height, source->Bands())) == 0 &&
      encoder.EmitHeader() == 0 && encoder.EmitData() == 0;
  return written ? stream.Bytes() : std::vector<uint8_t>();
}

struct SelectionCase {
  const char* name;
  unsigned char flags[5];  // sub, up, average, Paeth, all
  int mask;                // what libpng is given for the same selection
};

// Both columns of a case must describe the same choice, or the streams differ for reasons outside
// the encoder. Apart from All, the masks leave out PNG_FILTER_NONE, so the unfiltered row is no
// candidate when some filter is selected.
const SelectionCase kSelections[] = {
    {"All", {0, 0, 0, 0, 1}, PNG_ALL_FILTERS},
    {"SubPaeth", {1, 0, 0, 1, 0}, PNG_FILTER_SUB | PNG_FILTER_PAETH},
    {"UpAverage", {0, 1, 1, 0, 0}, PNG_FILTER_UP | PNG_FILTER_AVG},
    {"PaethOnly", {0, 0, 0, 1, 0}, PNG_FILTER_PAETH},
    {"NoSelection", {0, 0, 0, 0, 0}, 0},
};

struct ImageCase {
  const char* name;
  long width, height;
  Generator generate;
};

// The tiny sizes reach the edges of the filter rules: one column has no pixel to the left, one row
// has none above, and a single pixel has neither.
const ImageCase kImages[] = {{"Photo", 157, 96, Photo}, {"Map", 150, 97, Map},     {"Flat", 40, 12, Flat},
                             {"Noise", 64, 9, Noise},   {"Width1", 1, 23, Photo},  {"Width2", 2, 19, Photo},
                             {"Width3", 3, 17, Noise},  {"Height1", 31, 1, Photo}, {"Height2", 29, 2, Map},
                             {"OneByOne", 1, 1, Noise}};

TEST(RowFilterChoice, StreamIsLibpngsAdaptiveStreamByteForByte) {
  for (const ImageCase& image : kImages) {
    for (int bands : {1, 3}) {
      auto source = MakeSource(image.width, image.height, bands, image.generate);
      // Taken from the same source the encoder reads, so both sides compress identical rows and a
      // difference comes from the filters or the stream settings.
      const std::vector<uint8_t> pixels = pngtest::ExpectedPixels(*source);
      for (const SelectionCase& selection : kSelections) {
        SCOPED_TRACE(std::string(image.name) + ", " + std::to_string(bands) + " band(s), " + selection.name);
        const std::vector<uint8_t> want =
            LibpngStream(pixels, image.width, image.height, bands, selection.mask);
        // Needed because two failed runs would both give empty vectors, which compare as equal.
        ASSERT_FALSE(want.empty());
        const std::vector<uint8_t> have = OurStream(source, selection.flags);
        ASSERT_EQ(have.size(), want.size());
        // Compared as a bool so that a mismatch does not print two whole streams.
        EXPECT_TRUE(have == want) << "same size, different bytes";
      }
    }
  }
}

// The vector costs are the reference costs, for every bytes-per-pixel, for
// rows that end anywhere inside a vector, and for rows long enough that the
// 16-bit lanes must be emptied on the way (every byte costing the maximum 128).
TEST(RowFilterSums, VectorCostsMatchTheReference) {
  uint32_t state = 99;
  std::vector<uint8_t> row(20000), previous(20000);
  for (size_t i = 0; i < row.size(); ++i) {
    state = state * 1664525u + 1013904223u;
    row[i] = static_cast<uint8_t>(state >> 24);
    // Uses another byte of the same state than row does, so the two rows are not copies of each
    // other and the up, average and Paeth costs are put to work.
    previous[i] = static_cast<uint8_t>(state >> 16);
  }
  // 128 is the dearest byte because the cost takes bytes as signed, and -128 has the largest
  // magnitude. The total for 20000 bytes is 2,560,000, far beyond the 65,535 a 16-bit lane can
  // hold.
  std::vector<uint8_t> worst(20000, 128), zeros(20000, 0);
  for (size_t bpp = 1; bpp <= 8; ++bpp) {
    // Length 0 must cost nothing, and length 1 is shorter than one pixel once bpp exceeds 1. 31
    // and 65 end off a vector boundary, while 64 ends on one.
    for (size_t length :
         {size_t{0}, size_t{1}, bpp, bpp + 1, size_t{31}, size_t{64}, size_t{65}, size_t{20000}}) {
      SCOPED_TRACE("bpp " + std::to_string(bpp) + ", " + std::to_string(length) + " bytes");
      const UIC::RowFilterSums want = UIC::ScalarRowFilterSums(row.data(), previous.data(), length, bpp);
      const UIC::RowFilterSums have = UIC::SumRowFilters(row.data(), previous.data(), length, bpp);
      for (int f = 0; f < 5; ++f) EXPECT_EQ(have.cost[f], want.cost[f]) << "filter " << f;
      const UIC::RowFilterSums most = UIC::SumRowFilters(worst.data(), zeros.data(), length, bpp);
      // Just none (0) and up (2) are checked, because over a zero row both leave the bytes at 128.
      // Sub would turn this constant row into zeros after its first pixel.
      EXPECT_EQ(most.cost[0], 128u * length);
      EXPECT_EQ(most.cost[2], 128u * length);
    }
  }
}

}  // namespace
