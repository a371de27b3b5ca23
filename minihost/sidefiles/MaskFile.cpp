/*
 * Writes a source's validity as a one-band deflated GeoTIFF beside the image, 255 for valid and 0
 * for invalid pixels. WriteMaskFile goes through the image in strips, taking each from what the
 * raster already knows or else from a read of the source, and stores it as one block. The file is
 * provisional until the end: MaskDataset deletes it on destruction unless Keep was called, which
 * happens only after an invalid pixel was found and the file closed without failure. Failures come
 * back as a result and a message.
 */
#include "minihost/sidefiles/MaskFile.h"

#include <gdal_priv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "minihost/base/Utf8.h"
#include "minihost/files/OutputSet.h"
#include "minihost/files/SaveSet.h"
#include "minihost/jpegfile/DecodeThreads.h"
#include "minihost/rasters/GdalDataSource.h"
#include "minihost/rasters/HostRaster.h"

namespace minihost {

namespace {

// The mask dataset being written; removed unless Keep was called.
class MaskDataset {
 public:
  MaskDataset(const std::string& path, long width, long height, long stripRows) : path_(path) {
    // One block is as high as one strip, so each strip is written by a single WriteBlock call.
    const std::string blockRows = "BLOCKYSIZE=" + std::to_string(stripRows);
    // GDAL deflates the strips on the processors this save may use; the file
    // is the same however many they are.
    const int threads = DecodeThreadsAvailable();
    const std::string compressing =
        "NUM_THREADS=" + std::to_string(threads > 1 && GdalWorkerThreadsCanStart() ? threads : 1);
    // The options point into the two strings above, which must outlive the Create call.
    const char* const options[] = {"COMPRESS=DEFLATE", blockRows.c_str(), compressing.c_str(), nullptr};
    GDALDriver* gtiff = GetGDALDriverManager()->GetDriverByName("GTiff");
    if (gtiff != nullptr) {
      dataset_ = gtiff->Create(path.c_str(), static_cast<int>(width), static_cast<int>(height), 1, GDT_Byte,
                               const_cast<char**>(options));
    }
  }
  MaskDataset(const MaskDataset&) = delete;
  MaskDataset& operator=(const MaskDataset&) = delete;
  ~MaskDataset() {
    // Closed before it is unlinked, since closing may still write to the file. This runs on every
    // return without Keep, failures and all-valid images alike.
    if (dataset_ != nullptr) GDALClose(dataset_);
    if (!kept_) VSIUnlink(path_.c_str());
  }

  GDALDataset* Get() const { return dataset_; }
  // Closes the file; false when GDAL reported a failure while finishing it.
  bool Close() {
    // GDAL may write buffered data only on closing, so a full disk can first show here. The reset
    // keeps an earlier error from being taken for one of this close.
    CPLErrorReset();
    GDALClose(dataset_);
    dataset_ = nullptr;
    return CPLGetLastErrorType() != CE_Failure && CPLGetLastErrorType() != CE_Fatal;
  }
  void Keep() { kept_ = true; }

 private:
  std::string path_;
  GDALDataset* dataset_ = nullptr;
  bool kept_ = false;
};

// The system's reason for a failed write when it left one (a full disk, a
// file-size limit, an I/O error), else GDAL's, which names the file as the
// user knows it (path), not as it was written (writePath).
std::wstring Reason(int errorNumber, const std::wstring& path, const std::wstring& writePath) {
  // An exceeded file-size limit takes precedence over whatever errno holds.
  if (saveset::FileSizeExceeded()) errorNumber = EFBIG;
  if (errorNumber == ENOSPC || errorNumber == EDQUOT || errorNumber == EFBIG || errorNumber == EIO)
    return FromUtf8(std::strerror(errorNumber));
  const char* text = CPLGetLastErrorMsg();
  std::wstring reason = text != nullptr && *text != '\0' ? FromUtf8(text) : L"GDAL reported a failure";
  const std::wstring written = writePath.substr(writePath.find_last_of(L'/') + 1);
  const std::wstring shown = path.substr(path.find_last_of(L'/') + 1);
  // The full path is replaced before the bare file name; the other way round, the name inside the
  // path would change first and the path would no longer match.
  for (const auto& name : {std::make_pair(writePath, path), std::make_pair(written, shown)}) {
    if (name.first.empty()) continue;
    // The search goes on behind the inserted text, so a new name that contains the old one is not
    // replaced again without end.
    for (size_t at = reason.find(name.first); at != std::wstring::npos;
         at = reason.find(name.first, at + name.second.size()))
      reason.replace(at, name.first.size(), name.second);
  }
  return reason;
}

// NaN fails the comparisons and gives 0. The upper limit is that of int, which GDAL's Create takes
// for its sizes.
long Extent(double value) {
  return value >= 1.0 && value <= static_cast<double>(std::numeric_limits<int>::max())
             ? static_cast<long>(value)
             : 0;
}

}  // namespace

std::wstring MaskPathFor(const std::wstring& dataset) { return OutputSet::MaskFileOf(dataset); }

MaskFileResult WriteMaskFile(const std::wstring& path, const std::wstring& writePath,
                             tgrid::GriddedDataSource& source, int imageBands, std::wstring& message) {
  const auto* raster = dynamic_cast<const HostRaster*>(&source);
  // Answered without reading a pixel or creating a file.
  if (raster != nullptr && !raster->MayHaveInvalidPixels()) return MaskFileResult::AllValid;
  boost::shared_ptr<tamsor::raster::Boundary> boundary = source.GetBoundary();
  const long width = Extent(boundary->GetWidth()), height = Extent(boundary->GetHeight());
  if (width == 0 || height == 0) return MaskFileResult::AllValid;
  // Never higher than the image: a 10-row image with the default of 64 gets strips of 10 rows.
  const long stripRows =
      std::min(height, raster != nullptr ? std::max(1L, raster->GetStripLayout().stripRows) : 64L);
  int pixelType = 0;
  source.GetPixelType(pixelType, 0);
  const auto grid = boost::dynamic_pointer_cast<tamsor::raster::GridCRS>(boundary->GetCRS());

  static const bool registered = (GDALAllRegister(), true);
  (void)registered;
  // Silences GDAL's own error output until the function returns; the last error is still recorded
  // for Reason.
  const CPLErrorHandlerPusher quiet(CPLQuietErrorHandler);
  CPLErrorReset();
  // Cleared before this and each later GDAL step, so that Reason does not blame an error left by
  // earlier work.
  errno = 0;
  MaskDataset mask(ToUtf8(writePath), width, height, stripRows);
  if (mask.Get() == nullptr) {
    message = L"Cannot create the mask file " + path + L": " + Reason(errno, path, writePath) + L".";
    return MaskFileResult::Failed;
  }
  // GDAL looks for these items in a mask file, one for each image band; the flag says that all
  // bands share the one mask.
  for (int band = 1; band <= imageBands; ++band) {
    mask.Get()->SetMetadataItem(("INTERNAL_MASK_FLAGS_" + std::to_string(band)).c_str(),
                                std::to_string(GMF_PER_DATASET).c_str());
  }
  GDALRasterBand* target = mask.Get()->GetRasterBand(1);
  // WriteBlock takes a whole block, so the buffer stays stripRows high. A shorter last strip
  // leaves older rows at its end, beyond the image's last row.
  std::vector<unsigned char> strip(static_cast<size_t>(width) * static_cast<size_t>(stripRows), 255);
  bool invalid = false;
  for (long firstRow = 0; firstRow < height; firstRow += stripRows) {
    const long rows = std::min(stripRows, height - firstRow);
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(rows);
    // What the image's reads have shown, when they have shown it all; else the source is read.
    if (raster == nullptr || !raster->ReadValidity(firstRow, rows, strip.data())) {
      boost::shared_ptr<tpxm::IPixelBlock> block = source.CreatePixelBlock(width, rows, pixelType);
      source.ReadPixelBlock(
          0, tamsor::raster::GridBoundary(0, firstRow, width - 1, firstRow + rows - 1, grid), *block);
      tpxm::PixelBlock validity;
      block->GetMask(&validity);
      const std::vector<unsigned char*> buffers = validity.GetBandBuffers();
      if (buffers.empty() || validity.GetColumnCount() != width || validity.GetRowCount() != rows) {
        message =
            L"The source delivered a mask of another size than asked for while " + path + L" was written.";
        return MaskFileResult::Failed;
      }
      // As GDAL turns an alpha band into a mask: any opacity is valid.
      for (size_t i = 0; i < pixels; ++i) strip[i] = buffers[0][i] != 0 ? 255 : 0;
    }
    // Once a zero has been found, later strips are not searched. Only the pixels of this strip
    // count, not the leftovers behind them.
    invalid = invalid || std::memchr(strip.data(), 0, pixels) != nullptr;
    errno = 0;
    // Blocks are numbered from the top: with strips of 64 rows, row 128 starts block 2.
    if (target->WriteBlock(0, static_cast<int>(firstRow / stripRows), strip.data()) != CE_None) {
      message = L"Cannot write the mask file " + path + L": " + Reason(errno, path, writePath) + L".";
      return MaskFileResult::Failed;
    }
  }
  // Known only after the last strip, so a complete file may exist by now; the destructor removes
  // it.
  if (!invalid) return MaskFileResult::AllValid;
  errno = 0;
  if (!mask.Close()) {
    message = L"Cannot write the mask file " + path + L": " + Reason(errno, path, writePath) + L".";
    return MaskFileResult::Failed;
  }
  // Must follow the successful close: kept any earlier, a file that failed while being finished
  // would stay on disk.
  mask.Keep();
  return MaskFileResult::Written;
}

}  // namespace minihost
