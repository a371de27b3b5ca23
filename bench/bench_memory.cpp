// Peak resident memory of a large export whose pixels are made on demand: the
// writers stream strip by strip, so the peak must stay far below the image size.
//
//   bench_memory MODE   (modes: jpeg, png)
//
// Exits 1 when the peak exceeds the limit, 2 on a usage error or a failed export.

#include <boost/make_shared.hpp>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "common/PeakMemory.h"
#include "minihost/rasters/MemoryDataSource.h"
#include "writers/IPPJpeg.h"
#include "writers/IPPPng.h"

namespace {

constexpr long kSide = 20000;
constexpr double kLimitMiB = 64.0;

// Smooth gradients with a little texture, different in each band.
void MakeRow(int band, long row, long firstColumn, long count, uint8_t* out) {
  for (long i = 0; i < count; ++i) {
    const long x = firstColumn + i;
    out[i] = static_cast<uint8_t>((x * (band + 1) / 97 + row / 89 + ((x ^ row) & 15)) & 0xff);
  }
}

boost::shared_ptr<tgrid::GriddedDataSource> GeneratedSource(int bands) {
  // Generated from the start: no plane of the image is ever held.
  return boost::make_shared<minihost::MemoryDataSource>(kSide, kSide, bands, MakeRow);
}

bool ExportJpeg() {
  boost::shared_ptr<tgrid::GriddedDataSource> source = GeneratedSource(3);
  IPPJpeg writer(source, L"/dev/null", 87, boost::shared_ptr<ProgressReporting::ProgressMeter>());
  return writer.WriteImage();
}

bool ExportPng() {
  boost::shared_ptr<tgrid::GriddedDataSource> source = GeneratedSource(3);
  IPPPng writer(source, L"/dev/null", boost::shared_ptr<ProgressReporting::ProgressMeter>());
  return writer.WriteImage();
}

struct Mode {
  const char* name;
  const char* what;
  bool (*run)();
};

const Mode kModes[] = {
    {"jpeg", "20000 x 20000 colour JPEG through IPPJpeg", ExportJpeg},
    {"png", "20000 x 20000 RGB + alpha PNG through IPPPng", ExportPng},
};

void Usage() {
  std::fprintf(stderr, "usage: bench_memory MODE\nmodes:\n");
  for (const Mode& mode : kModes) std::fprintf(stderr, "  %-6s %s\n", mode.name, mode.what);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    Usage();
    return 2;
  }
  for (const Mode& mode : kModes) {
    if (std::strcmp(argv[1], mode.name) != 0) continue;
    if (!mode.run()) {
      std::fprintf(stderr, "%s: the export failed\n", mode.name);
      return 2;
    }
    const double peak = benchcommon::PeakResidentMiB();
    std::printf("%s: %s, peak resident memory %.1f MiB (limit %.0f MiB)\n", mode.name, mode.what, peak,
                kLimitMiB);
    return peak > kLimitMiB ? 1 : 0;
  }
  Usage();
  return 2;
}
