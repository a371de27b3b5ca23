#pragma once
// Helpers of the JPEG tests: sources, encoding into memory, marker parsing and
// libjpeg-turbo's own encoder as the reference.

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <ostream>
#include <vector>

#include "host/ProgressReporting.h"
#include "jpeg/JpegCodes.h"
#include "minihost/rasters/MemoryDataSource.h"
#include "tests/support/MemoryStream.h"

// Engine statuses print as their value and message in test failures.
inline void PrintTo(JpegStatus status, std::ostream* out) {
  *out << static_cast<int>(status) << " (" << JpegStatusMessage(status) << ")";
}

namespace jpegtest {

// Interleaved 8-bit pixels, rows of width × channels bytes.
struct Pixels {
  int width = 0;
  int height = 0;
  int channels = 0;
  std::vector<uint8_t> data;
  uint8_t& at(int x, int y, int c) { return data[(static_cast<size_t>(y) * width + x) * channels + c]; }
};

// A deterministic photo-like image: gradients, hard edges, texture and noise,
// different in every band and corner.
Pixels PhotoLike(int width, int height, int channels);

boost::shared_ptr<minihost::MemoryDataSource> SourceOf(const Pixels& pixels);
// Stores pixels into a source of their size.
void Fill(minihost::MemoryDataSource& source, const Pixels& pixels);

// Drives the front end the way the JPEG writer does, into stream; 0, or -1 at
// the first failing step.
int EncodeToStream(const boost::shared_ptr<minihost::MemoryDataSource>& source, int quality,
                   testsupport::MemoryStream& stream,
                   const boost::shared_ptr<ProgressReporting::ProgressMeter>& meter = {});
std::vector<uint8_t> Encode(const Pixels& pixels, int quality);

// libjpeg-turbo's encoder: accurate DCT, grey or 4:2:0.
std::vector<uint8_t> TurboEncode(const Pixels& pixels, int quality);

struct Segment {
  uint8_t marker = 0;            // the byte after FF
  std::vector<uint8_t> payload;  // after the length field
};
// The segments from SOI to SOS (SOI without payload), and where the
// entropy-coded data starts.
struct Header {
  std::vector<Segment> segments;
  size_t scanStart = 0;
};
Header ParseHeader(const std::vector<uint8_t>& file);
// Payloads of every segment with the given marker, in order.
std::vector<std::vector<uint8_t>> PayloadsOf(const Header& header, uint8_t marker);

}  // namespace jpegtest
