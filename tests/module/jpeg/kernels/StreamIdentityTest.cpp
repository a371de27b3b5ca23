// Whole files written through IPPJpeg with the selected kernel set and with the
// scalar reference forced by EXPORTFORMATS_FORCE_SCALAR: the same bytes, for
// sizes that leave partial MCUs on the right and at the bottom, and a stream
// that libjpeg-turbo decodes close to the source.

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "jpeg/kernels/JpegKernels.h"
#include "minihost/rasters/MemoryDataSource.h"
#include "tests/support/Decode.h"
#include "tests/support/TempDir.h"
#include "writers/IPPJpeg.h"

namespace {

// Smooth ramps with texture and a hard edge, different in every band.
boost::shared_ptr<tgrid::GriddedDataSource> Source(int width, int height, int bands) {
  auto source = boost::make_shared<minihost::MemoryDataSource>(width, height, bands);
  for (int b = 0; b < bands; ++b) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // The 0xFF mask wraps the ramps, so wide images get further sharp jumps besides the step
        // past the middle. With width 100, band 0, y 0: x = 50 gives 100 + 10 = 110, x = 51 gives
        // 102 + 15 + 60 = 177.
        const int value = (x * (b + 2) + y * 3 + ((x ^ y) & 7) * 5 + (x > width / 2 ? 60 : 0)) & 0xFF;
        source->SetPixel(b, x, y, static_cast<uint8_t>(value));
      }
    }
  }
  return source;
}

std::vector<uint8_t> Encode(boost::shared_ptr<tgrid::GriddedDataSource> source, int quality,
                            const testsupport::TempDir& dir, bool forceScalar) {
  // The variable is process-wide, so it has to be set before the writer exists and cleared once
  // the image is written, or later unforced encodes would run with it too.
  if (forceScalar) setenv("EXPORTFORMATS_FORCE_SCALAR", "1", 1);
  const std::wstring path = dir.WFile(forceScalar ? "scalar.jpg" : "selected.jpg");
  IPPJpeg writer(source, path.c_str(), quality, boost::shared_ptr<ProgressReporting::ProgressMeter>());
  const bool written = writer.WriteImage();
  if (forceScalar) unsetenv("EXPORTFORMATS_FORCE_SCALAR");
  EXPECT_TRUE(written);
  return testsupport::ReadFileBytes(dir.File(forceScalar ? "scalar.jpg" : "selected.jpg"));
}

TEST(StreamIdentity, SelectedKernelsWriteTheBytesOfTheScalarReference) {
  struct Case {
    int width, height, bands, quality;
  };
  // 17 x 9 leaves one column and one row beyond whole 8 x 8 blocks. Quality 100 scales the
  // quantizers by 200 − 200 = 0, which the lower limit raises to 1, so coefficients stay largest.
  const Case cases[] = {
      {1, 1, 1, 87},     {1, 1, 3, 87},     {17, 9, 1, 75},    {33, 47, 3, 87},
      {100, 100, 3, 95}, {257, 31, 1, 100}, {203, 67, 3, 100}, {130, 18, 3, 50},
  };
  // Where the scalar set is itself the selected one, the comparison below holds trivially; the
  // printed name shows this.
  std::printf("selected kernel set: %s\n", jpegk::SelectKernels().target);
  testsupport::TempDir dir;
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.width) + " x " + std::to_string(c.height) + " x " +
                             std::to_string(c.bands) + " q" + std::to_string(c.quality);
    const auto source = Source(c.width, c.height, c.bands);
    const std::vector<uint8_t> selected = Encode(source, c.quality, dir, false);
    const std::vector<uint8_t> scalar = Encode(source, c.quality, dir, true);
    // Two empty results would compare equal, so emptiness is ruled out first.
    ASSERT_FALSE(selected.empty()) << what;
    EXPECT_EQ(selected, scalar) << what;

    const testsupport::DecodedImage decoded = testsupport::DecodeJpeg(selected);
    ASSERT_TRUE(decoded.error.empty()) << what << ": " << decoded.error;
    ASSERT_EQ(decoded.width, c.width) << what;
    ASSERT_EQ(decoded.height, c.height) << what;
    // Of the cases above, 257 x 31 at quality 100 alone gets here.
    if (c.bands == 1 && c.quality >= 95) {
      // The downcast holds because Source builds a MemoryDataSource.
      const auto& band = static_cast<minihost::MemoryDataSource&>(*source).Band(0);
      EXPECT_GT(testsupport::Psnr(band, decoded.pixels), 40.0) << what;
    }
  }
}

}  // namespace
