/*
 * Builds test images from fuzz bytes, runs them through the module's JPEG save and hands back the
 * encoded bytes, or aborts when the save fails. The files pass through one scratch directory per
 * process: callers reach it through ScratchDirectory(), whose first call creates it, so no set-up
 * call is needed. SavedJpeg empties that directory before it writes, so earlier results there last
 * only until its next call.
 */
#include "FuzzSupport.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <boost/make_shared.hpp>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "formats/CreatableGridCoverageFormatJFIF.h"
#include "formats/CreatableGridCoverageFormatPNG.h"
#include "minihost/base/Utf8.h"
#include "minihost/rasters/MemoryDataSource.h"
#include "tests/support/Decode.h"

namespace fuzzsupport {
namespace {

// A plain array, so that it outlives every destructor that runs before the
// exit handler.
char scratchDirectory[] = "/tmp/fuzz-scratch-XXXXXX";

}  // namespace

// abort() ends the process by SIGABRT without running exit handlers, so the scratch directory
// stays on disk after a failure.
void Fail(const std::string& what) {
  std::fprintf(stderr, "%s oracle: %s\n", program_invocation_short_name, what.c_str());
  std::abort();
}

std::unique_ptr<tamsor::raster::CreatableGridCoverageFormat> NewFormat(bool jpeg) {
  if (jpeg) return std::make_unique<CreatableGridCoverageFormatJFIF>();
  return std::make_unique<CreatableGridCoverageFormatPNG>();
}

boost::shared_ptr<tgrid::GriddedDataSource> NoisyGradient(long width, long height, int bands,
                                                          const std::string& noise, bool extremes) {
  auto source = boost::make_shared<minihost::MemoryDataSource>(width, height, bands);
  size_t at = 0;
  for (int b = 0; b < bands; ++b)
    for (long y = 0; y < height; ++y)
      for (long x = 0; x < width; ++x) {
        // The noise position runs on across rows and bands and wraps at the end of noise. The
        // empty test also keeps the modulo from dividing by zero.
        const uint8_t extra = noise.empty() ? 0 : static_cast<uint8_t>(noise[at++ % noise.size()]);
        // The sum wraps modulo 256: x = 100, y = 50, b = 1 and extra = 10 give 200 + 100 + 10 =
        // 310, stored as 54. With extremes, an even byte gives 0 and an odd one 255, so empty
        // noise makes an all-zero image.
        const uint8_t value = extremes ? static_cast<uint8_t>(extra % 2 == 0 ? 0 : 255)
                                       : static_cast<uint8_t>((x * (b + 1) + y * 2) + extra);
        source->SetPixel(b, x, y, value);
      }
  return source;
}

std::vector<uint8_t> SavedJpeg(const boost::shared_ptr<tgrid::GriddedDataSource>& source,
                               unsigned long quality, const std::string& name) {
  EmptyScratchDirectory();
  const std::string path = std::string(ScratchDirectory()) + "/" + name;
  tamsor::raster::ParameterMap parameters;
  parameters[L"Quality"] = quality;
  boost::shared_ptr<tgrid::GriddedDataSource> held = source;
  if (!NewFormat(true)->SaveAs(held, urilib::URI(minihost::FromUtf8(path)), parameters))
    Fail("the JPEG save failed");
  return testsupport::ReadFileBytes(path);
}

const char* ScratchDirectory() {
  // The static initialiser runs once, even with several threads. mkdtemp replaces the X's in the
  // array itself, which from then on holds the real path.
  static const bool created = [] {
    if (::mkdtemp(scratchDirectory) == nullptr) Fail("cannot create a scratch directory");
    std::atexit([] {
      std::error_code ignored;
      // The error_code overload reports a failed removal without throwing, which would terminate
      // the process inside an exit handler.
      std::filesystem::remove_all(scratchDirectory, ignored);
    });
    return true;
  }();
  (void)created;
  return scratchDirectory;
}

void EmptyScratchDirectory() {
  for (const auto& entry : std::filesystem::directory_iterator(ScratchDirectory()))
    std::filesystem::remove_all(entry.path());
}

std::string ScratchListing() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(ScratchDirectory()))
    names.push_back(entry.path().filename().string());
  // directory_iterator gives no fixed order, so sorting makes listings comparable between runs.
  std::sort(names.begin(), names.end());
  std::string listing;
  for (const std::string& name : names) listing += (listing.empty() ? "" : " ") + name;
  return listing;
}

}  // namespace fuzzsupport
