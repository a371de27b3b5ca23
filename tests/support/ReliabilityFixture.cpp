/*
 * Gives reliability tests repeatable images and two ways to write them: through the full format
 * object, or through the image writer alone. The format and writer are chosen by the case's jpeg
 * flag and created anew for each call. Host-wide controls are process globals, so they are reset
 * on both sides of each test. ImageWrites measures how many writes a case makes, which tells a
 * test which write numbers it can make fail.
 */
#include "tests/support/ReliabilityFixture.h"

#include <stdlib.h>

#include <algorithm>
#include <boost/make_shared.hpp>
#include <filesystem>

#include "formats/CreatableGridCoverageFormatJFIF.h"
#include "formats/CreatableGridCoverageFormatPNG.h"
#include "minihost/base/PreferenceStore.h"
#include "minihost/base/ProgressMeters.h"
#include "minihost/base/Utf8.h"
#include "minihost/testing/AuxControl.h"
#include "minihost/testing/FileFaults.h"
#include "tests/support/TestGeoreferencing.h"
#include "writers/IPPJpeg.h"
#include "writers/IPPPng.h"

const SaveCase kSmallSaves[4] = {{"JpegGrey", true, 1, 37, 21},
                                 {"JpegColour", true, 3, 37, 21},
                                 {"PngGrey", false, 1, 37, 21},
                                 {"PngColour", false, 3, 37, 21}};

namespace {

void ResetHost() {
  minihost::SetProgressMeterCreator(nullptr);
  minihost::ClearPreferences();
  minihost::ClearFileFaults();
  minihost::ClearAuxFaults();
  minihost::ClearAuxCallLog();
}

}  // namespace

// Resetting here as well as in TearDown keeps settings left by code outside this fixture from
// reaching the test.
void ReliabilityFixture::SetUp() { ResetHost(); }

void ReliabilityFixture::TearDown() { ResetHost(); }

std::unique_ptr<tamsor::raster::CreatableGridCoverageFormat> ReliabilityFixture::MakeFormat(bool jpeg) {
  if (jpeg) return std::make_unique<CreatableGridCoverageFormatJFIF>();
  return std::make_unique<CreatableGridCoverageFormatPNG>();
}

boost::shared_ptr<minihost::MemoryDataSource> ReliabilityFixture::Source(const SaveCase& c) {
  auto source = boost::make_shared<minihost::MemoryDataSource>(c.width, c.height, c.bands);
  Fill(*source, c);
  return source;
}

// Pixels depend only on position and band, so refilling a source restores the same image. For x =
// 36, y = 20, band 0 gives 756 + 300 = 1056, stored as 32, while band 1 gives 1428, stored as 148.
void ReliabilityFixture::Fill(minihost::MemoryDataSource& source, const SaveCase& c) {
  for (int b = 0; b < c.bands; ++b)
    for (long y = 0; y < c.height; ++y)
      for (long x = 0; x < c.width; ++x)
        source.SetPixel(b, x, y, static_cast<uint8_t>((x * (3 + b) * 7 + y * (5 + 2 * b) * 3) % 256));
  source.SetGeoreferencing(testsupport::Utm33());
}

bool ReliabilityFixture::Save(const SaveCase& c, const boost::shared_ptr<minihost::MemoryDataSource>& source,
                              const std::string& path, tamsor::raster::ParameterMap parameters) {
  boost::shared_ptr<tgrid::GriddedDataSource> shared = source;
  // The temporary format object lives until SaveAs has returned.
  return MakeFormat(c.jpeg)->SaveAs(shared, urilib::URI(minihost::FromUtf8(path)), parameters);
}

bool ReliabilityFixture::WriteImageOnly(const SaveCase& c,
                                        const boost::shared_ptr<minihost::MemoryDataSource>& source,
                                        const std::string& path) {
  boost::shared_ptr<tgrid::GriddedDataSource> shared = source;
  // A named string keeps the pointer from c_str valid while the writer runs.
  const std::wstring wide = minihost::FromUtf8(path);
  boost::shared_ptr<ProgressReporting::ProgressMeter> meter = boost::make_shared<minihost::SilentMeter>();
  if (c.jpeg) return IPPJpeg(shared, wide.c_str(), 87, meter).WriteImage();
  return IPPPng(shared, wide.c_str(), meter).WriteImage();
}

int ReliabilityFixture::ImageWrites(const SaveCase& c) {
  const std::string path = Path("count." + c.Extension());
  // Taking the difference makes the result independent of writes counted earlier.
  const int before = minihost::WritesSoFar();
  // A failed write marks the test as failed but does not stop it; the count is still returned.
  EXPECT_TRUE(WriteImageOnly(c, Source(c), path)) << c.name;
  const int writes = minihost::WritesSoFar() - before;
  // Removes the trial file so that it does not appear in later listings of the scratch directory.
  std::filesystem::remove(path);
  return writes;
}
