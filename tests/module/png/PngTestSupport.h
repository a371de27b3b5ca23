#pragma once
// Fixtures for the PNG encoder and writer tests: a chunk walker and
// asymmetric test rasters (the in-memory stream is support/MemoryStream.h).

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <string>
#include <vector>

#include "minihost/rasters/MemoryDataSource.h"
#include "png/PNGEncoder.h"
#include "tests/support/MemoryStream.h"
#include "uic/BaseStream.h"
#include "uic/ImageDescription.h"

namespace pngtest {

struct Chunk {
  std::string type;
  std::vector<uint8_t> data;
};

// The chunks of a PNG stream after its signature; error names what is wrong
// (bad signature, truncated chunk, CRC mismatch), empty when the walk worked.
std::vector<Chunk> WalkChunks(const std::vector<uint8_t>& file, std::string& error);

struct Ihdr {
  uint32_t width = 0, height = 0;
  int bitDepth = -1, colourType = -1, compression = -1, filter = -1, interlace = -1;
};
Ihdr ParseIhdr(const Chunk& chunk);

// A raster with different values in every corner and band: sample (x, y, b).
uint8_t SampleAt(long x, long y, int band);
// Mask with holes: some pixels masked (0), the rest valid (255).
uint8_t MaskAt(long x, long y);

boost::shared_ptr<minihost::MemoryDataSource> MakeSource(long width, long height, int bands, bool holes,
                                                         long stripRows, long blockColumns);

// Pseudo-random samples that do not compress, so that the stream takes many writes.
boost::shared_ptr<minihost::MemoryDataSource> MakeNoiseSource(long width, long height, int bands);

// What the decoded PNG must hold: per pixel the source bands, then the mask.
std::vector<uint8_t> ExpectedPixels(const minihost::MemoryDataSource& source);

// The description the PNG writer gives the encoder for a one- or three-band source.
UIC::ImageDescription AlphaDescription(int width, int height, int bands);

// Open, attach, describe, header, data on a fresh encoder; the first non-zero
// status, or 0. stage receives the step that failed ("describe", "header", "data").
int Encode(const boost::shared_ptr<tgrid::GriddedDataSource>& source, const UIC::ImageDescription& image,
           UIC::BaseStreamOutput& stream, std::string* stage = nullptr);

}  // namespace pngtest
