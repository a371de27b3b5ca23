/*
 * Chooses how a written file's band statistics are gathered by looking at its first bytes. A JPEG
 * is decoded again from disk, since lossy compression changes the samples; any other file is
 * summed from the source's own pixels, strip by strip. Either way the samples pass through one
 * accumulator per band, pixels the mask leaves out are skipped, and the result holds one summary
 * per band plus the pixel count of the whole image. An extent that cannot be handled gives an
 * empty result, while a failed read or decode is raised through the caller's TerrException.
 */
#include "minihost/sidefiles/FileStatistics.h"

#include <algorithm>
#include <boost/pointer_cast.hpp>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>

#include "minihost/base/ProgressMeters.h"
#include "minihost/base/Utf8.h"
#include "minihost/jpegfile/JpegDecodeStatistics.h"
#include "minihost/rasters/HostRaster.h"

namespace minihost {

namespace {

// The share of the meter left to the auxiliary step once the image is written.
constexpr double kFirstPercent = 98.0;

// Reports the part done of the statistics to the save's meter, once per whole
// percent of the work.
class StatisticsProgress {
 public:
  // The meter is looked up once, on construction; when there is none, Report does nothing.
  StatisticsProgress() : meter_(CurrentProgressMeter()) {}
  void Report(double done, double total) {
    // Written as a negation so that a NaN total is turned away along with zero and negative ones.
    if (!meter_ || !(total > 0)) return;
    // With 64 of 1000 rows done this gives 6, which is reported below as 98 + 2 * 6 / 100 = 98.12.
    // The cap at 1.0 keeps the meter from passing 100.
    const int percent = static_cast<int>(std::floor(100.0 * std::min(done / total, 1.0)));
    // Equal or lower percentages are dropped, so the meter never steps back and gets at most 101
    // reports.
    if (percent <= reported_) return;
    reported_ = percent;
    meter_->ReportProgress(kFirstPercent + (100.0 - kFirstPercent) * percent / 100.0);
  }

 private:
  boost::shared_ptr<ProgressReporting::ProgressMeter> meter_;
  // Starts below zero so that a first report of 0 percent still gets through.
  int reported_ = -1;
};

// Goes by content, not by the file's extension: the JPEG start marker FF D8 and the FF that opens
// the next marker. A file that cannot be opened or has fewer than three bytes counts as no JPEG,
// so its statistics come from the source.
bool StartsAsJpeg(const std::string& path) {
  unsigned char head[3] = {0, 0, 0};
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  const size_t got = std::fread(head, 1, sizeof head, file);
  std::fclose(file);
  return got == sizeof head && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
}

// Cuts an extent down to whole pixels, 10.7 becoming 10, and gives 0 for anything below 1, NaN or
// beyond 32 bits. The range is tested before the cast because converting an out-of-range double to
// an integer is undefined.
long PixelExtent(double extent) {
  if (!(extent >= 1.0) || extent > static_cast<double>(std::numeric_limits<int32_t>::max())) return 0;
  return static_cast<long>(extent);
}

// The mask holds one byte per pixel, in step with the samples; zero leaves the pixel out.
template <class T>
void AddSamples(const unsigned char* samples, const unsigned char* mask, size_t count,
                RunningStatistics& statistics) {
  for (size_t i = 0; i < count; ++i) {
    if (mask[i] == 0) continue;
    T sample;
    // Copied rather than read through a cast pointer, since a byte buffer need not be aligned for
    // T.
    std::memcpy(&sample, samples + i * sizeof(T), sizeof sample);
    const double value = static_cast<double>(sample);
    // A NaN is skipped even where the mask marks it valid, because sums that take in one NaN stay
    // NaN. Infinities do pass.
    if (!std::isnan(value)) statistics.Add(value);
  }
}

// Adds count samples of a pixel type other than unsigned 8-bit; false for a type it cannot read.
bool AddTyped(int pixelType, const unsigned char* samples, const unsigned char* mask, size_t count,
              RunningStatistics& statistics) {
  // The pixel type is resolved once per block and band, which keeps the choice out of the loop
  // over the samples.
  switch (pixelType) {
    case tgrid::PixelTypeS8:
      AddSamples<int8_t>(samples, mask, count, statistics);
      return true;
    case tgrid::PixelTypeU16:
      AddSamples<uint16_t>(samples, mask, count, statistics);
      return true;
    case tgrid::PixelTypeS16:
      AddSamples<int16_t>(samples, mask, count, statistics);
      return true;
    case tgrid::PixelTypeU32:
      AddSamples<uint32_t>(samples, mask, count, statistics);
      return true;
    case tgrid::PixelTypeS32:
      AddSamples<int32_t>(samples, mask, count, statistics);
      return true;
    case tgrid::PixelTypeF32:
      AddSamples<float>(samples, mask, count, statistics);
      return true;
    case tgrid::PixelTypeF64:
      AddSamples<double>(samples, mask, count, statistics);
      return true;
    default:
      return false;
  }
}

// libjpeg's largest image side: a larger JPEG is valid, but no libjpeg-based
// reader, GDAL included, decodes it, so it has no statistics to store.
const double kLargestDecodableSide = 65500;

// The valid pixels of the written JPEG: those its mask file marks, the
// source's pixels of any opacity (non-zero), as the mask file is written.
// Several threads may ask at once: what the source's reads have shown is
// shared, a read of the source is made by one thread at a time.
MaskRows SourceMaskRows(const boost::shared_ptr<tgrid::GriddedDataSource>& source) {
  // A plain pointer is enough here: the returned function also holds the shared pointer, which
  // keeps the raster alive.
  const auto* raster = dynamic_cast<const HostRaster*>(source.get());
  // Shared because a mutex cannot be copied, and every copy of the returned function has to lock
  // the same one.
  auto reading = std::make_shared<std::mutex>();
  return [source, raster, reading](long firstRow, long rows, unsigned char* mask, char* message,
                                   size_t size) {
    // Tried before the lock is taken, so threads whose rows are already known do not wait for one
    // another. False falls through to a real read of the source.
    if (raster != nullptr && raster->ReadValidity(firstRow, rows, mask)) return true;
    const std::lock_guard<std::mutex> lock(*reading);
    try {
      boost::shared_ptr<tamsor::raster::Boundary> boundary = source->GetBoundary();
      const long width = PixelExtent(boundary->GetWidth());
      int pixelType = 0;
      source->GetPixelType(pixelType, 0);
      boost::shared_ptr<tpxm::IPixelBlock> block = source->CreatePixelBlock(width, rows, pixelType);
      // The grid boundary names its last column and row inclusively: 64 rows from row 64 are rows
      // 64 to 127.
      source->ReadPixelBlock(0,
                             tamsor::raster::GridBoundary(
                                 0, firstRow, width - 1, firstRow + rows - 1,
                                 boost::dynamic_pointer_cast<tamsor::raster::GridCRS>(boundary->GetCRS())),
                             *block);
      tpxm::PixelBlock maskBlock;
      block->GetMask(&maskBlock);
      const std::vector<unsigned char*> planes = maskBlock.GetBandBuffers();
      // The copy below takes width * rows bytes from the first plane, so a mask of another size
      // must be turned away first.
      if (planes.empty() || maskBlock.GetColumnCount() != width || maskBlock.GetRowCount() != rows) {
        std::snprintf(message, size, "the source's mask has another size than asked for");
        return false;
      }
      const size_t count = static_cast<size_t>(width) * static_cast<size_t>(rows);
      std::memcpy(mask, planes[0], count);
      return true;
    } catch (const std::exception& failure) {
      // Standard exceptions become a message and a false return, so they do not unwind through the
      // code that asked for the rows. snprintf cuts the text to size and terminates it.
      std::snprintf(message, size, "%s", failure.what());
      return false;
    }
  };
}

FileStatistics OfJpeg(const boost::shared_ptr<tgrid::GriddedDataSource>& source, const std::string& path,
                      const std::wstring& name, size_t bands, TerrException& error) {
  boost::shared_ptr<tamsor::raster::Boundary> boundary = source->GetBoundary();
  // Tested before any decoding. The empty result has no bands and a pixel count of zero, and no
  // error is raised.
  if (boundary->GetWidth() > kLargestDecodableSide || boundary->GetHeight() > kLargestDecodableSide)
    return {};
  const auto* raster = dynamic_cast<const HostRaster*>(source.get());
  StatisticsProgress progress;
  // The mask function is handed over only when the source is a HostRaster that may have invalid
  // pixels; otherwise an empty MaskRows is passed.
  const JpegStatistics decoded = JpegFileStatistics(
      path,
      [&progress](long rows, long height) {
        progress.Report(static_cast<double>(rows), static_cast<double>(height));
      },
      raster != nullptr && raster->MayHaveInvalidPixels() ? SourceMaskRows(source) : MaskRows(),
      // The reads of the image have shown every row's validity: no thread reads the source.
      raster != nullptr && raster->KnowsValidity());
  if (!decoded.ok) {
    error.Throw(
        __LINE__,
        (L"Cannot compute the statistics of " + name + L": " + FromUtf8(decoded.message) + L".").c_str());
  }
  // The loop below takes one decoded component for each band asked for, so there must be at least
  // that many; further components are ignored.
  if (static_cast<size_t>(decoded.components) < bands) {
    error.Throw(__LINE__, (name + L" decodes to fewer bands than its source has.").c_str());
  }
  FileStatistics statistics;
  // Widened before multiplying: 65500 * 65500 is 4,290,250,000, more than a signed 32-bit integer
  // holds.
  statistics.pixels = static_cast<uint64_t>(decoded.width) * static_cast<uint64_t>(decoded.height);
  for (size_t band = 0; band < bands; ++band) statistics.bands.push_back(decoded.bands[band].Summarise());
  return statistics;
}

// Reads full-width strips from top to bottom and feeds each band's accumulator, so memory is
// bounded by one strip rather than the image. The summaries are made only after the last strip.
FileStatistics OfSource(const boost::shared_ptr<tgrid::GriddedDataSource>& source, size_t bands,
                        TerrException& error) {
  FileStatistics statistics;
  boost::shared_ptr<tamsor::raster::Boundary> boundary = source->GetBoundary();
  const long width = PixelExtent(boundary->GetWidth());
  const long height = PixelExtent(boundary->GetHeight());
  if (width == 0 || height == 0) return statistics;
  statistics.pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  int pixelType = 0;
  source->GetPixelType(pixelType, 0);
  const bool bytes = pixelType == tgrid::PixelTypeU8;
  // Only one of the two vectors has elements, depending on the pixel type, so each may be indexed
  // only under the matching value of bytes.
  std::vector<ByteStatistics> byteBands(bytes ? bands : 0);
  std::vector<RunningStatistics> running(bytes ? 0 : bands);

  long stripRows = 64;
  if (const auto* raster = dynamic_cast<const HostRaster*>(source.get())) {
    // At least one row, since a strip of zero rows would keep the loop below from advancing.
    stripRows = std::max(1L, raster->GetStripLayout().stripRows);
  }
  const auto grid = boost::dynamic_pointer_cast<tamsor::raster::GridCRS>(boundary->GetCRS());
  StatisticsProgress progress;
  boost::shared_ptr<tpxm::IPixelBlock> block;
  tpxm::PixelBlock mask;
  for (long firstRow = 0; firstRow < height; firstRow += stripRows) {
    // The last strip may be shorter: 150 rows in strips of 64 are read as 64, 64 and 22.
    const long rows = std::min(stripRows, height - firstRow);
    // The block is reused while the row count stays the same, so usually only a shorter last strip
    // needs a new one.
    if (!block || block->GetRowCount() != rows) block = source->CreatePixelBlock(width, rows, pixelType);
    source->ReadPixelBlock(0, tamsor::raster::GridBoundary(0, firstRow, width - 1, firstRow + rows - 1, grid),
                           *block);
    std::vector<unsigned char*> buffers = block->GetBandBuffers();
    block->GetMask(&mask);
    std::vector<unsigned char*> maskBuffers = mask.GetBandBuffers();
    // The accumulators walk raw pointers over width * rows pixels, so the band count and both
    // sizes are checked for every strip before a sample is touched.
    if (buffers.size() < bands || block->GetColumnCount() != width || block->GetRowCount() != rows ||
        maskBuffers.empty() || mask.GetColumnCount() != width || mask.GetRowCount() != rows) {
      error.Throw(__LINE__, "The source delivered a pixel block of another size than asked for.");
    }
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(rows);
    for (size_t band = 0; band < bands; ++band) {
      if (bytes) {
        // The first mask plane serves all bands: a pixel is valid in all of them or in none.
        byteBands[band].AddMasked(buffers[band], maskBuffers[0], pixels);
      } else if (!AddTyped(pixelType, buffers[band], maskBuffers[0], pixels, running[band])) {
        error.Throw(__LINE__, "Statistics cannot be computed for this pixel type.");
      }
    }
    progress.Report(static_cast<double>(firstRow + rows), static_cast<double>(height));
  }
  for (size_t band = 0; band < bands; ++band) {
    statistics.bands.push_back(bytes ? byteBands[band].Summarise() : running[band].Summarise());
  }
  return statistics;
}

}  // namespace

FileStatistics ComputeFileStatistics(const boost::shared_ptr<tgrid::GriddedDataSource>& source,
                                     const std::string& path, const std::wstring& name, size_t bands,
                                     TerrException& error) {
  if (StartsAsJpeg(path)) return OfJpeg(source, path, name, bands, error);
  return OfSource(source, bands, error);
}

}  // namespace minihost
