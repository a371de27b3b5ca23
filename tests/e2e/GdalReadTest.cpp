// Saves from GeoTIFFs through GdalDataSource: the output does not depend on
// read-ahead or GDAL's threads, and a read error in any strip fails the save.

#include <gdal_priv.h>

#include <cstdio>

#include "formats/CreatableGridCoverageFormatJFIF.h"
#include "formats/CreatableGridCoverageFormatPNG.h"
#include "minihost/rasters/GdalDataSource.h"
#include "tests/support/Decode.h"
#include "tests/support/SaveFixture.h"

namespace {

// The sizes are chosen not to line up. 203 rows make 41 strips, the last with 3 rows, and the
// strip of rows 15 to 19 crosses the JPEG area boundary at row 16, so a strip has to serve two
// areas.
const int kWidth = 77, kHeight = 203;  // strips of 5 rows: chunks of 65, JPEG areas of 16

// An RGBA GeoTIFF (alpha: a mask that is not all valid) in deflated strips of 5 rows.
void WriteTiff(const std::string& path) {
  // The drivers must be registered before GetDriverByName can find GTiff; repeating the call for
  // each test does no harm.
  GDALAllRegister();
  const char* const options[] = {"COMPRESS=DEFLATE", "BLOCKYSIZE=5", "ALPHA=YES", nullptr};
  GDALDataset* dataset = GetGDALDriverManager()->GetDriverByName("GTiff")->Create(
      path.c_str(), kWidth, kHeight, 4, GDT_Byte, const_cast<char**>(options));
  ASSERT_NE(dataset, nullptr);
  std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight);
  for (int band = 0; band < 4; ++band) {
    // Alpha is 0 where x + y is a multiple of 7. The colours use different slopes per band and
    // wrap modulo 256, so swapped bands or shifted rows show. At x = 10, y = 20 the four bands
    // hold 80, 120, 160 and 255.
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        pixels[static_cast<size_t>(y) * kWidth + x] =
            band == 3 ? (x + y) % 7 == 0 ? 0 : 255
                      : static_cast<uint8_t>(x * (band + 2) + y * (3 - band) + band * 50);
    EXPECT_EQ(dataset->GetRasterBand(band + 1)->RasterIO(GF_Write, 0, 0, kWidth, kHeight, pixels.data(),
                                                         kWidth, kHeight, GDT_Byte, 0, 0, nullptr),
              CE_None);
  }
  // Closing flushes the strips and the directory to disk; the tests reopen the file by name and
  // need it complete.
  GDALClose(dataset);
}

class GdalRead : public FormatSave<CreatableGridCoverageFormatJFIF> {
 protected:
  // The two GDAL switches outlive a test, so they are put back to read-ahead on and threads off
  // even after a failed assertion has left the test early.
  void TearDown() override {
    minihost::SetGdalReadAhead(true);
    minihost::SetGdalDecodeOnAllCores(false);
    FormatSave::TearDown();
  }
  // The format is a template parameter of its own, so one test can save both formats although the
  // fixture is tied to JPEG. Each call opens a new source, which lets the current switches apply.
  // EXPECT is used because ASSERT cannot return from a function with a result.
  template <class Format>
  std::vector<uint8_t> SaveAndRead(const std::string& input, const std::string& name) {
    Format format;
    boost::shared_ptr<tgrid::GriddedDataSource> source = minihost::GdalDataSource::Open(input);
    EXPECT_TRUE(format.SaveAs(source, urilib::URI(WidePath(name)), {}));
    return testsupport::ReadFileBytes(Path(name));
  }
};

TEST_F(GdalRead, OutputIsTheSameWithOrWithoutReadAheadAndThreads) {
  WriteTiff(Path("in.tif"));
  minihost::SetGdalReadAhead(false);
  const std::vector<uint8_t> jpeg = SaveAndRead<CreatableGridCoverageFormatJFIF>(Path("in.tif"), "plain.jpg");
  const std::vector<uint8_t> png = SaveAndRead<CreatableGridCoverageFormatPNG>(Path("in.tif"), "plain.png");
  // Without these two checks, saves that all produced nothing would compare equal below and the
  // test would pass.
  ASSERT_FALSE(jpeg.empty());
  ASSERT_FALSE(png.empty());
  // The oracle for the pixels: what GDAL itself reads, with the alpha as the PNG's alpha.
  const testsupport::DecodedImage decoded = testsupport::DecodePng(png);
  ASSERT_EQ(decoded.channels, 4);
  GDALDataset* tiff = static_cast<GDALDataset*>(GDALOpen(Path("in.tif").c_str(), GA_ReadOnly));
  std::vector<uint8_t> expected(decoded.pixels.size());
  // The spacings of 4 bytes per pixel, 4 * 77 = 308 per line and 1 per band make GDAL interleave
  // the bands as RGBA, the layout of the decoded PNG. A null band list means the first four bands
  // in order.
  EXPECT_EQ(tiff->RasterIO(GF_Read, 0, 0, kWidth, kHeight, expected.data(), kWidth, kHeight, GDT_Byte, 4,
                           nullptr, 4, 4 * kWidth, 1, nullptr),
            CE_None);
  GDALClose(tiff);
  EXPECT_EQ(decoded.pixels, expected);

  minihost::SetGdalReadAhead(true);
  EXPECT_EQ(SaveAndRead<CreatableGridCoverageFormatJFIF>(Path("in.tif"), "ahead.jpg"), jpeg);
  EXPECT_EQ(SaveAndRead<CreatableGridCoverageFormatPNG>(Path("in.tif"), "ahead.png"), png);
  // Read-ahead stays on here, so the last pair covers both switches together.
  minihost::SetGdalDecodeOnAllCores(true);
  EXPECT_EQ(SaveAndRead<CreatableGridCoverageFormatJFIF>(Path("in.tif"), "threads.jpg"), jpeg);
  EXPECT_EQ(SaveAndRead<CreatableGridCoverageFormatPNG>(Path("in.tif"), "threads.png"), png);
}

TEST_F(GdalRead, AReadErrorInAStripReadAheadFailsTheSaveWithGdalsMessage) {
  WriteTiff(Path("in.tif"));
  // Garbage over the deflated data of strip 30 (rows 150 to 154).
  GDALDataset* tiff = static_cast<GDALDataset*>(GDALOpen(Path("in.tif").c_str(), GA_ReadOnly));
  const long offset = std::atol(tiff->GetRasterBand(1)->GetMetadataItem("BLOCK_OFFSET_0_30", "TIFF"));
  const long size = std::atol(tiff->GetRasterBand(1)->GetMetadataItem("BLOCK_SIZE_0_30", "TIFF"));
  GDALClose(tiff);
  // A zero offset would send the garbage over the TIFF header, and the open would fail instead of
  // the strip.
  ASSERT_GT(offset, 0);
  FILE* file = std::fopen(Path("in.tif").c_str(), "r+b");
  ASSERT_NE(file, nullptr);
  std::fseek(file, offset, SEEK_SET);
  // Exactly the strip's own bytes are replaced, so the neighbouring strips still decode and the
  // error appears midway through the save. The pattern starts 0xA5, 0xA2.
  for (long i = 0; i < size; ++i) std::fputc(static_cast<int>((0xA5 ^ (i * 7)) & 0xFF), file);
  std::fclose(file);

  for (const char* name : {"out.jpg", "out.png"}) {
    for (const int ahead : {0, 1, 2}) {  // direct reads; read-ahead; read-ahead and GDAL's threads
      // The switches are set before the source is opened, and each round opens its own source so
      // that no decoded strips or error state are carried over.
      minihost::SetGdalReadAhead(ahead > 0);
      minihost::SetGdalDecodeOnAllCores(ahead == 2);
      boost::shared_ptr<tgrid::GriddedDataSource> source = minihost::GdalDataSource::Open(Path("in.tif"));
      std::unique_ptr<tamsor::raster::CreatableGridCoverageFormat> format;
      if (std::string(name) == "out.jpg") {
        format.reset(new CreatableGridCoverageFormatJFIF);
      } else {
        format.reset(new CreatableGridCoverageFormatPNG);
      }
      std::wstring message = L"(no error)";
      bool saved = false;
      try {
        saved = format->SaveAs(source, urilib::URI(WidePath(name)), {});
      } catch (const TerrError& e) {
        message = e.Message();
      }
      // JPEG: the host's exception passes through; PNG: the encoder turns it into a failed write.
      EXPECT_FALSE(saved) << name << " " << ahead;
      if (std::string(name) == "out.jpg") {
        // The text must name the ZIP decoder, which shows that GDAL's own message reached the
        // caller and was not replaced by a general one.
        EXPECT_NE(message.find(L"ZIP"), std::wstring::npos) << minihost::ToUtf8(message);
      }
      // Only the input may remain: the rows before the bad strip could already have been written,
      // and that partial image has to be gone.
      EXPECT_EQ(Files(), std::vector<std::string>{"in.tif"}) << name << " " << ahead;
    }
  }
}

}  // namespace
