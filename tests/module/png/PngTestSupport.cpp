/*
 * Builds the rasters and expected pixels that the PNG tests compare against, runs the encoder on
 * them, and takes the resulting stream apart. Test rasters come from fixed formulas, so the same
 * arguments give the same bytes on each run. The expected pixels are read back from the source
 * itself, which lets a test change bands or mask without a stored image. The encoding helper
 * passes a status from step to step and stops at the first failure, while the chunk walker reports
 * trouble as text and leaves the verdict to the test.
 */
#include "tests/module/png/PngTestSupport.h"

#include <zlib.h>

#include <boost/make_shared.hpp>
#include <cstring>
#include <stdexcept>

namespace pngtest {

namespace {

// PNG stores its integers with the highest byte first: 00 00 01 2C is 300. The casts come before
// the shifts because a byte of 128 or more shifted by 24 would not fit an int. The caller must
// have four bytes at p.
uint32_t BigEndian32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

}  // namespace

std::vector<Chunk> WalkChunks(const std::vector<uint8_t>& file, std::string& error) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<Chunk> chunks;
  error.clear();
  // The size is tested first so that memcmp cannot read past a short file.
  if (file.size() < 8 || std::memcmp(file.data(), kSignature, 8) != 0) {
    error = "bad signature";
    return chunks;
  }
  size_t at = 8;
  while (at < file.size()) {
    // Twelve bytes are the smallest chunk: length, type and CRC at four each, with no data. The
    // subtraction cannot wrap, as the loop holds at below the size.
    if (file.size() - at < 12) {
      error = "truncated chunk header at " + std::to_string(at);
      return chunks;
    }
    const uint32_t length = BigEndian32(&file[at]);
    // Compares what remains instead of adding to at, so a huge length field cannot overflow the
    // sum. With 30 bytes left, a length of 18 is the largest that passes.
    if (file.size() - at - 12 < length) {
      error = "truncated chunk data at " + std::to_string(at);
      return chunks;
    }
    Chunk chunk;
    chunk.type.assign(reinterpret_cast<const char*>(&file[at + 4]), 4);
    chunk.data.assign(file.begin() + at + 8, file.begin() + at + 8 + length);
    // The CRC covers the type and the data but not the length field, hence the start at + 4 and
    // the extra 4 bytes.
    const uint32_t crc = static_cast<uint32_t>(crc32(0, &file[at + 4], length + 4));
    if (crc != BigEndian32(&file[at + 8 + length])) {
      error = "CRC mismatch in " + chunk.type;
      return chunks;
    }
    // A chunk is kept once its CRC has matched, so after an error the list holds the good chunks
    // before the bad one.
    chunks.push_back(std::move(chunk));
    // The walk goes on after IEND. Stray bytes behind it are read as a further chunk and show up
    // as an error or as a wrong last chunk.
    at += 12 + length;
  }
  return chunks;
}

Ihdr ParseIhdr(const Chunk& chunk) {
  Ihdr ihdr;
  // A chunk of the wrong type or size gives the defaults, zero extents and -1 fields, which no
  // valid header matches, so the caller's comparisons fail.
  if (chunk.type != "IHDR" || chunk.data.size() != 13) return ihdr;
  ihdr.width = BigEndian32(&chunk.data[0]);
  ihdr.height = BigEndian32(&chunk.data[4]);
  ihdr.bitDepth = chunk.data[8];
  ihdr.colourType = chunk.data[9];
  ihdr.compression = chunk.data[10];
  ihdr.filter = chunk.data[11];
  ihdr.interlace = chunk.data[12];
  return ihdr;
}

uint8_t SampleAt(long x, long y, int band) {
  // Sample (3, 2) of band 1 is 21 + 62 + 85 + 6 + 1 = 175. The bands of one pixel lie 85 apart, so
  // swapped bands are noticed, and the product term keeps the pattern from being a plain slope.
  return static_cast<uint8_t>(x * 7 + y * 31 + band * 85 + (x * y) % 13 + 1);
}

// Row 0 is masked at x = 0, 5, 10 and row 1 at x = 3, 8, so a mask applied one row off does not
// match.
uint8_t MaskAt(long x, long y) { return (x + 2 * y) % 5 == 0 ? 0 : 255; }

boost::shared_ptr<minihost::MemoryDataSource> MakeSource(long width, long height, int bands, bool holes,
                                                         long stripRows, long blockColumns) {
  auto source = boost::make_shared<minihost::MemoryDataSource>(width, height, bands);
  for (int b = 0; b < bands; ++b) {
    std::vector<uint8_t>& plane = source->Band(b);
    for (long y = 0; y < height; ++y) {
      for (long x = 0; x < width; ++x) plane[static_cast<size_t>(y * width + x)] = SampleAt(x, y, b);
    }
  }
  // Without holes no mask is set at all, which tests a source that has none and not one whose mask
  // is all 255.
  if (holes) {
    std::vector<uint8_t> mask(static_cast<size_t>(width * height));
    for (long y = 0; y < height; ++y) {
      for (long x = 0; x < width; ++x) mask[static_cast<size_t>(y * width + x)] = MaskAt(x, y);
    }
    source->SetMask(std::move(mask));
  }
  source->SetStripLayout(stripRows, blockColumns);
  return source;
}

boost::shared_ptr<minihost::MemoryDataSource> MakeNoiseSource(long width, long height, int bands) {
  auto source = boost::make_shared<minihost::MemoryDataSource>(width, height, bands);
  uint32_t state = 12345;
  for (int b = 0; b < bands; ++b) {
    for (uint8_t& sample : source->Band(b)) {
      // The unsigned arithmetic wraps at 2^32 by design. The sample is the top byte because the
      // low bits of such a sequence repeat after few steps. The state runs on from band to band,
      // so the bands differ.
      state = state * 1664525u + 1013904223u;
      sample = static_cast<uint8_t>(state >> 24);
    }
  }
  source->SetStripLayout(16, 0);
  return source;
}

std::vector<uint8_t> ExpectedPixels(const minihost::MemoryDataSource& source) {
  std::vector<uint8_t> pixels;
  const long width = source.Width();
  for (long y = 0; y < source.Height(); ++y) {
    for (long x = 0; x < width; ++x) {
      const size_t at = static_cast<size_t>(y * width + x);
      for (int b = 0; b < source.Bands(); ++b) pixels.push_back(source.Band(b)[at]);
      pixels.push_back(source.Mask().empty() ? 255 : source.Mask()[at]);
    }
  }
  return pixels;
}

// Bytes per row follow from one byte per sample: width 8 gives a lineStep of 16 for one band and
// 32 for three. A band count other than 1 is described as RGBA, which fits just three bands.
UIC::ImageDescription AlphaDescription(int width, int height, int bands) {
  UIC::ImageDescription image;
  image.rect.width = width;
  image.rect.height = height;
  image.channels = bands + 1;
  image.colour = bands == 1 ? UIC::ColourGreyAlpha : UIC::ColourRGBA;
  image.channelFormat.assign(static_cast<size_t>(bands + 1), UIC::ChannelFormat());
  image.pixelSize = bands + 1;
  image.lineStep = width * (bands + 1);
  return image;
}

int Encode(const boost::shared_ptr<tgrid::GriddedDataSource>& source, const UIC::ImageDescription& image,
           UIC::BaseStreamOutput& stream, std::string* stage) {
  UIC::PNGEncoder encoder;
  std::string failed;
  int status = encoder.Open();
  if (status == 0) status = encoder.AttachDataSource(source);
  if (status == 0) status = encoder.AttachOutput(&stream);
  // The assignment inside the condition keeps the status and names the step in one go. A failure
  // in opening or attaching returns its status with an empty stage.
  if (status == 0 && (status = encoder.DescribeImage(image)) != 0) failed = "describe";
  if (status == 0 && (status = encoder.EmitHeader()) != 0) failed = "header";
  if (status == 0 && (status = encoder.EmitData()) != 0) failed = "data";
  if (stage != nullptr) *stage = failed;
  return status;
}

}  // namespace pngtest
