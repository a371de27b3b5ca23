/*
 * Backs the fuzz targets with format construction, failure reporting and one scratch directory per
 * process. Emptying and listing both reach the directory through ScratchDirectory, so whichever
 * call comes first creates it. A failure ends in abort, which skips exit handlers, so the
 * directory and its contents remain after an oracle hit.
 */
#include "FuzzSupport.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "formats/CreatableGridCoverageFormatJFIF.h"
#include "formats/CreatableGridCoverageFormatPNG.h"

namespace fuzzsupport {
namespace {

// A plain array, so that it outlives every destructor that runs before the
// exit handler.
char scratchDirectory[] = "/tmp/fuzz-scratch-XXXXXX";

}  // namespace

void Fail(const std::string& what) {
  std::fprintf(stderr, "%s oracle: %s\n", program_invocation_short_name, what.c_str());
  std::abort();
}

std::unique_ptr<tamsor::raster::CreatableGridCoverageFormat> NewFormat(bool jpeg) {
  if (jpeg) return std::make_unique<CreatableGridCoverageFormatJFIF>();
  return std::make_unique<CreatableGridCoverageFormatPNG>();
}

const char* ScratchDirectory() {
  static const bool created = [] {
    // mkdtemp replaces the XXXXXX in the array itself, so the array must stay writable and holds
    // the real path afterwards.
    if (::mkdtemp(scratchDirectory) == nullptr) Fail("cannot create a scratch directory");
    std::atexit([] {
      std::error_code ignored;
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
  // Directory iteration order is unspecified, so sorting makes listings comparable.
  std::sort(names.begin(), names.end());
  std::string listing;
  for (const std::string& name : names) listing += (listing.empty() ? "" : " ") + name;
  return listing;
}

}  // namespace fuzzsupport
