/*
 * Installs one recording meter for the whole test and builds sources whose pixel pattern reveals
 * swapped or flipped data.
 */
#include "tests/support/SaveFixture.h"

#include <algorithm>
#include <cstdlib>

#include "minihost/base/PreferenceStore.h"
#include "minihost/testing/FileFaults.h"

void SaveFixture::SetUp() {
  meter = boost::make_shared<minihost::RecordingMeter>();
  // The creator captures its own shared pointer, so each meter it hands out is the one the test
  // inspects through the fixture.
  boost::shared_ptr<minihost::RecordingMeter> shared = meter;
  minihost::SetProgressMeterCreator([shared] { return shared; });
  minihost::ClearPreferences();
  minihost::ClearFileFaults();
}

void SaveFixture::TearDown() {
  minihost::SetProgressMeterCreator(nullptr);
  minihost::ClearPreferences();
  minihost::ClearFileFaults();
}

boost::shared_ptr<minihost::MemoryDataSource> SaveFixture::Asymmetric(long width, long height, int bands) {
  auto source = boost::make_shared<minihost::MemoryDataSource>(width, height, bands);
  for (int b = 0; b < bands; ++b)
    for (long y = 0; y < height; ++y)
      for (long x = 0; x < width; ++x)
        source->SetPixel(b, x, y,
                         static_cast<uint8_t>((x * (3 + b) * 255 / std::max(1L, width - 1) +
                                               y * (5 + 2 * b) * 255 / std::max(1L, height - 1)) /
                                                  (8 + b) +
                                              40 * b));
  return source;
}
