/*
 * Reads one whole band and its mask through GDAL as 8-bit samples, giving tests an independent
 * view of a saved file.
 */
#include <gdal_priv.h>

#include "tests/support/MaskedStatistics.h"

namespace testsupport {

bool ReadBandWithMask(const std::string& path, int band, std::vector<uint8_t>& pixels,
                      std::vector<uint8_t>& mask, bool* allValid) {
  // The override covers the opening on this thread; passing null afterwards removes it.
  CPLSetThreadLocalConfigOption("GDAL_PAM_ENABLED", "NO");
  GDALDataset* dataset = GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY);
  CPLSetThreadLocalConfigOption("GDAL_PAM_ENABLED", nullptr);
  if (dataset == nullptr) return false;
  const int width = dataset->GetRasterXSize(), height = dataset->GetRasterYSize();
  GDALRasterBand* b = dataset->GetRasterBand(band);
  // Both buffers are sized and zeroed before reading, so a failed read can still leave them
  // changed.
  pixels.assign(static_cast<size_t>(width) * height, 0);
  mask.assign(pixels.size(), 0);
  // Bands count from 1, and GDAL returns null for a number out of range.
  const bool read = b != nullptr &&
                    b->RasterIO(GF_Read, 0, 0, width, height, pixels.data(), width, height, GDT_Byte, 0, 0,
                                nullptr) == CE_None &&
                    b->GetMaskBand()->RasterIO(GF_Read, 0, 0, width, height, mask.data(), width, height,
                                               GDT_Byte, 0, 0, nullptr) == CE_None;
  // allValid is written only after a successful read.
  if (read && allValid != nullptr) *allValid = b->GetMaskFlags() == GMF_ALL_VALID;
  GDALClose(dataset);
  return read;
}

}  // namespace testsupport
