#include "minihost/rasters/GdalDataSource.h"

#include <gdal_priv.h>
#include <gdal_rat.h>
#include <ogr_spatialref.h>
#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <boost/make_shared.hpp>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "host/TerrException.h"
#include "minihost/base/Utf8.h"
#include "minihost/rasters/GdalMessages.h"
#include "minihost/rasters/GdalMetadata.h"
#include "minihost/rasters/NodataMask.h"
#include "minihost/rasters/ProjectionForms.h"
#include "minihost/rasters/ReadFailure.h"
#include "minihost/rasters/RowViewBlock.h"

namespace minihost {

namespace {

const char kFile[] = "GdalDataSource";
const wchar_t kReadFailed[] = L"GDAL could not read the raster.";

int PixelTypeOf(GDALDataType type) {
  switch (type) {
    case GDT_Byte:
      return tgrid::PixelTypeU8;
    case GDT_UInt16:
      return tgrid::PixelTypeU16;
    case GDT_Int16:
      return tgrid::PixelTypeS16;
    case GDT_UInt32:
      return tgrid::PixelTypeU32;
    case GDT_Int32:
      return tgrid::PixelTypeS32;
    case GDT_Float32:
      return tgrid::PixelTypeF32;
    case GDT_Float64:
      return tgrid::PixelTypeF64;
    default:
      return tgrid::PixelTypeUnknown;
  }
}

GDALDataType GdalTypeOf(int pixelType) {
  switch (pixelType) {
    case tgrid::PixelTypeU16:
      return GDT_UInt16;
    case tgrid::PixelTypeS16:
      return GDT_Int16;
    case tgrid::PixelTypeU32:
      return GDT_UInt32;
    case tgrid::PixelTypeS32:
      return GDT_Int32;
    case tgrid::PixelTypeF32:
      return GDT_Float32;
    case tgrid::PixelTypeF64:
      return GDT_Float64;
    default:
      return GDT_Byte;
  }
}

AttributeTable::FieldType FieldTypeOf(GDALRATFieldType type) {
  switch (type) {
    case GFT_Integer:
      return AttributeTable::Integer;
    case GFT_Real:
      return AttributeTable::Real;
    default:
      return AttributeTable::String;
  }
}

// GDAL's message for a failed read of every band over a window. A read decoded
// on GDAL's worker threads reports its failure there, so the window is read
// once more on this thread through a handle of the file without them.
std::wstring ReadFailure(GDALDataset& dataset, int x, int y, int columns, int rows, std::vector<int> bands,
                         GDALDataType type, const GdalFailureCollector& failure) {
  if (failure.Caught()) return failure.Message(kReadFailed);
  const GdalFailureCollector again;
  GDALDataset* plain = GDALDataset::Open(dataset.GetDescription(), GDAL_OF_RASTER | GDAL_OF_READONLY);
  bool failedAgain = false;
  if (plain != nullptr) {
    std::vector<unsigned char> scratch(static_cast<size_t>(columns) * rows * bands.size() *
                                       GDALGetDataTypeSizeBytes(type));
    failedAgain = plain->RasterIO(GF_Read, x, y, columns, rows, scratch.data(), columns, rows, type,
                                  static_cast<int>(bands.size()), bands.data(), 0, 0, 0, nullptr) != CE_None;
    GDALClose(plain);
  }
  return failedAgain && again.Caught() ? again.Message(kReadFailed) : failure.Message(kReadFailed);
}

// The part of an area that lies inside the image, and where it starts in the area.
struct Inside {
  long x0, y0, columns, rows;  // in the image
  long left, top;              // offset in the area
};

Inside InsideOf(const tamsor::raster::GridBoundary& area, long width, long height) {
  const long x0 = std::clamp(area.FirstColumn(), 0L, width - 1),
             x1 = std::clamp(area.LastColumn(), 0L, width - 1);
  const long y0 = std::clamp(area.FirstRow(), 0L, height - 1),
             y1 = std::clamp(area.LastRow(), 0L, height - 1);
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1, x0 - area.FirstColumn(), y0 - area.FirstRow()};
}

// Fills the parts of a plane of columns × rows samples outside the inside part
// by repeating its edge columns, then its edge rows.
void RepeatEdges(unsigned char* plane, long columns, long rows, const Inside& inside, size_t sample) {
  const size_t rowBytes = static_cast<size_t>(columns) * sample;
  const long right = inside.left + inside.columns;
  if (inside.left > 0 || right < columns) {
    for (long row = inside.top; row < inside.top + inside.rows; ++row) {
      unsigned char* line = plane + static_cast<size_t>(row) * rowBytes;
      for (long column = 0; column < inside.left; ++column)
        std::memcpy(line + column * sample, line + inside.left * sample, sample);
      for (long column = right; column < columns; ++column)
        std::memcpy(line + column * sample, line + (right - 1) * sample, sample);
    }
  }
  for (long row = 0; row < inside.top; ++row)
    std::memcpy(plane + row * rowBytes, plane + inside.top * rowBytes, rowBytes);
  for (long row = inside.top + inside.rows; row < rows; ++row)
    std::memcpy(plane + row * rowBytes, plane + (inside.top + inside.rows - 1) * rowBytes, rowBytes);
}

// Reads one band over an area (columns × rows samples of type, packed rows)
// with one GDAL call, the parts outside the image repeating its edges.
void ReadBandClamped(GDALRasterBand& band, const Inside& inside, long columns, long rows, GDALDataType type,
                     unsigned char* out, TerrException& error) {
  const size_t sample = static_cast<size_t>(GDALGetDataTypeSizeBytes(type));
  const size_t offset = (static_cast<size_t>(inside.top) * columns + inside.left) * sample;
  const GdalFailureCollector failure;
  if (band.RasterIO(GF_Read, static_cast<int>(inside.x0), static_cast<int>(inside.y0),
                    static_cast<int>(inside.columns), static_cast<int>(inside.rows), out + offset,
                    static_cast<int>(inside.columns), static_cast<int>(inside.rows), type,
                    static_cast<GSpacing>(sample), static_cast<GSpacing>(columns * sample),
                    nullptr) != CE_None) {
    error.Throw(__LINE__, failure.Message(kReadFailed).c_str());
  }
  if (inside.columns != columns || inside.rows != rows) RepeatEdges(out, columns, rows, inside, sample);
}

// The map CRS of a dataset in the forms of the side files, with the units of
// the given bands.
ProjectionForms FormsOfDataset(GDALDataset& dataset, const std::vector<int>& bands) {
  ProjectionForms forms;
  if (const OGRSpatialReference* srs = dataset.GetSpatialRef()) {
    char* wkt = nullptr;
    std::string text;
    if (srs->exportToWkt(&wkt) == OGRERR_NONE && wkt != nullptr) text = wkt;
    CPLFree(wkt);
    forms = FormsOfWkt(text, srs->GetCoordinateEpoch());
  }
  for (int band : bands) {
    const char* unit = dataset.GetRasterBand(band)->GetUnitType();
    forms.bandUnits.push_back(unit != nullptr ? unit : "");
  }
  return forms;
}

// Rasters of fewer samples are read and saved in about the time the CRS
// lookup takes.
constexpr double kLookupBesideSamples = 4e6;

bool LookupBesideSave(GDALDataset& dataset) {
  cpu_set_t set;
  CPU_ZERO(&set);
  const int processors = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
  const double samples = static_cast<double>(dataset.GetRasterXSize()) * dataset.GetRasterYSize() *
                         std::max(1, dataset.GetRasterCount());
  return processors > 1 && samples >= kLookupBesideSamples;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// The map CRS of the regular file at path, read through a handle of its own
// (GDAL datasets serve one thread at a time, and the first is reading pixels):
// false when that handle is not of the same file as before, or of the same
// raster as dataset.
bool FormsOfFileAgain(const std::string& path, const std::vector<std::string>& openOptions,
                      const std::vector<std::string>& drivers, const struct stat& before, int width,
                      int height, int count, const std::vector<int>& bands, ProjectionForms& forms) {
  CPLStringList options, allowed;
  for (const std::string& option : openOptions) options.AddString(option.c_str());
  for (const std::string& driver : drivers) allowed.AddString(driver.c_str());
  // The first open has shown what GDAL says about the file.
  CPLPushErrorHandler(CPLQuietErrorHandler);
  GDALDataset* again =
      GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, allowed.List(), options.List());
  CPLPopErrorHandler();
  if (again == nullptr) return false;
  struct stat after;
  const bool same = ::stat(path.c_str(), &after) == 0 && SameFile(before, after) &&
                    again->GetRasterXSize() == width && again->GetRasterYSize() == height &&
                    again->GetRasterCount() == count;
  if (same) forms = FormsOfDataset(*again, bands);
  GDALClose(again);
  return same;
}

bool capBlockCache = false;
bool readAheadEnabled = true;
bool decodeOnAllCores = false;

// GDAL's multi-threaded GeoTIFF decoding pays for compressed blocks only; for
// raw ones its per-request set-up costs more than the copy it shares out.
bool WorthDecodingOnAllCores(GDALDataset& dataset) {
  GDALDriver* driver = dataset.GetDriver();
  if (driver == nullptr || !EQUAL(driver->GetDescription(), "GTiff")) return false;
  const char* compression = dataset.GetMetadataItem("COMPRESSION", "IMAGE_STRUCTURE");
  return compression != nullptr && !EQUAL(compression, "NONE");
}

// What reading a dataset strip by strip needs of GDAL's block cache: a strip
// is whole block rows read in one request, so its blocks (every band's) are
// needed once, together.
GIntBig BlockCacheNeed(GDALDataset& dataset, long stripRows) {
  GDALRasterBand* band = dataset.GetRasterBand(1);
  int blockColumns = 0, blockRows = 0;
  band->GetBlockSize(&blockColumns, &blockRows);
  if (blockColumns <= 0 || blockRows <= 0) return 0;
  const GIntBig across = (dataset.GetRasterXSize() + blockColumns - 1) / blockColumns;
  const GIntBig down = (stripRows + blockRows - 1) / blockRows;
  return across * down * blockColumns * blockRows * GDALGetDataTypeSizeBytes(band->GetRasterDataType()) *
         dataset.GetRasterCount();
}

// Sets GDAL's block cache to the needs of the datasets open now (saves that
// run at once share the cache), changed by change.
void ChangeBlockCache(GIntBig change) {
  static std::mutex mutex;
  static GIntBig open = 0;
  std::lock_guard<std::mutex> lock(mutex);
  open += change;
  GDALSetCacheMax64(open + (GIntBig{8} << 20));
}

}  // namespace

void CapGdalBlockCacheToStrips() { capBlockCache = true; }

void SetGdalReadAhead(bool enabled) { readAheadEnabled = enabled; }

void SetGdalDecodeOnAllCores(bool enabled) { decodeOnAllCores = enabled; }

// True when a thread for every processor, and the save's own three (read-ahead,
// decode and row counter), can run at once now: each is started and held until
// all are, then joined. GDAL's worker pool, which it starts after the
// read-ahead, waits for ever for a thread it failed to start, so its threads
// are asked for only when they can be had. Once they could, GDAL's pool
// exists and keeps its threads: later opens need no probe (about 1.5 ms).
bool GdalWorkerThreadsCanStart() {
  static std::atomic<bool> couldStart{false};
  if (couldStart.load()) return true;
  std::mutex mutex;
  std::condition_variable released;
  bool done = false;
  std::vector<std::thread> threads;
  bool started = true;
  try {
    for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()) + 3; ++i) {
      threads.emplace_back([&] {
        std::unique_lock<std::mutex> lock(mutex);
        released.wait(lock, [&] { return done; });
      });
    }
  } catch (const std::system_error&) {
    started = false;
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
  }
  released.notify_all();
  for (std::thread& thread : threads) thread.join();
  if (started) couldStart.store(true);
  return started;
}

GDALDatasetH OpenGdalDataset(const std::string& path, const std::vector<std::string>& openOptions,
                             const std::vector<std::string>& drivers) {
  static const bool registered = (GDALAllRegister(), true);
  (void)registered;
  TerrException error(kFile, "minihost::OpenGdalDataset");
  CPLStringList options, allowed;
  for (const std::string& option : openOptions) options.AddString(option.c_str());
  for (const std::string& driver : drivers) allowed.AddString(driver.c_str());
  const unsigned flags = GDAL_OF_RASTER | GDAL_OF_READONLY | GDAL_OF_VERBOSE_ERROR;
  CPLErrorReset();
  const GdalFailureCollector failure;
  GDALDataset* dataset = GDALDataset::Open(path.c_str(), flags, allowed.List(), options.List());
  if (dataset != nullptr && decodeOnAllCores && WorthDecodingOnAllCores(*dataset) &&
      GdalWorkerThreadsCanStart()) {
    GDALClose(dataset);
    options.SetNameValue("NUM_THREADS", "ALL_CPUS");
    dataset = GDALDataset::Open(path.c_str(), flags, allowed.List(), options.List());
  }
  if (dataset == nullptr) {
    std::string through;
    for (const std::string& driver : drivers) through += (through.empty() ? " through " : ", ") + driver;
    std::wstring message = failure.Message(L"GDAL cannot open " + FromUtf8(path + through) + L".");
    // GDAL's reason, and the drivers it was limited to.
    if (failure.Caught() && !through.empty()) message += L" (opened" + FromUtf8(through) + L")";
    error.Throw(__LINE__, message.c_str());
  }
  return GDALDataset::ToHandle(dataset);
}

boost::shared_ptr<GdalDataSource> GdalDataSource::Open(const std::string& path,
                                                       const std::vector<std::string>& openOptions,
                                                       const std::vector<std::string>& drivers) {
  struct stat before;
  const bool regular = ::stat(path.c_str(), &before) == 0 && S_ISREG(before.st_mode);
  boost::shared_ptr<GdalDataSource> source =
      Wrap(GDALDataset::FromHandle(OpenGdalDataset(path, openOptions, drivers)), path, true, !regular);
  if (!regular) return source;
  // The CRS lookup runs beside the save; the side files wait for it. It
  // opens the file again on a thread of its own: a save too short to hide
  // that, or with no other processor to run it on, looks the CRS up itself
  // when its side files need it.
  GDALDataset& dataset = *source->dataset_;
  std::function<bool(ProjectionForms&)> beside;
  if (LookupBesideSave(dataset))
    beside = [path, openOptions, drivers, before, width = dataset.GetRasterXSize(),
              height = dataset.GetRasterYSize(), count = dataset.GetRasterCount(), bands = source->bands_,
              label = GdalMessageLabel()](ProjectionForms& forms) {
      const GdalMessageLabelScope labelled(label);
      return FormsOfFileAgain(path, openOptions, drivers, before, width, height, count, bands, forms);
    };
  source->georeferencing_.pendingProjection =
      PendingProjection::Start(std::move(beside), [raw = source.get()] {
        ProjectionForms forms;
        const auto read = [&] { forms = FormsOfDataset(*raw->dataset_, raw->bands_); };
        if (raw->readAhead_) {
          raw->readAhead_->Exclusive(read);
        } else {
          read();
        }
        return forms;
      });
  return source;
}

boost::shared_ptr<GdalDataSource> GdalDataSource::Adopt(GDALDatasetH handle, const std::string& description) {
  return Wrap(GDALDataset::FromHandle(handle), description, true, true);
}

boost::shared_ptr<GdalDataSource> GdalDataSource::Borrow(GDALDatasetH handle,
                                                         const std::string& description) {
  return Wrap(GDALDataset::FromHandle(handle), description, false, true);
}

const RasterMetadata* GdalDataSource::GetMetadata() const {
  std::call_once(unitsRead_, [this] {
    if (!georeferencing_.pendingProjection) return;
    const std::vector<std::string> units = georeferencing_.pendingProjection->Get().bandUnits;
    for (size_t band = 0; band < std::min(units.size(), metadata_.bands.size()); ++band)
      metadata_.bands[band].unitType = units[band];
  });
  return &metadata_;
}

boost::shared_ptr<GdalDataSource> GdalDataSource::Wrap(GDALDataset* dataset, const std::string& description,
                                                       bool owned, bool withCrs) {
  TerrException error(kFile, "minihost::GdalDataSource::Adopt");
  if (dataset->GetRasterCount() == 0) {
    if (owned) GDALClose(dataset);
    error.Throw(__LINE__, (FromUtf8(description) + L" has no raster bands.").c_str());
  }
  boost::shared_ptr<GdalDataSource> source(new GdalDataSource(dataset, withCrs));
  source->owned_ = owned;
  if (capBlockCache) {
    source->blockCacheNeed_ = BlockCacheNeed(*dataset, source->GetStripLayout().stripRows);
    ChangeBlockCache(source->blockCacheNeed_);
  }
  return source;
}

GdalDataSource::GdalDataSource(GDALDataset* dataset, bool withCrs)
    : dataset_(dataset), width_(dataset->GetRasterXSize()), height_(dataset->GetRasterYSize()) {
  GDALRasterBand* first = dataset_->GetRasterBand(1);
  const int alphaBand = NodataMask::AlphaBandOf(*dataset_);
  GDALDataType common = first->GetRasterDataType();
  bool signedBytes = false;
  for (int band = 1; band <= dataset_->GetRasterCount(); ++band) {
    if (band == alphaBand) continue;
    bands_.push_back(band);
    GDALRasterBand* raster = dataset_->GetRasterBand(band);
    common = GDALDataTypeUnion(common, raster->GetRasterDataType());
    const char* pixelType = raster->GetMetadataItem("PIXELTYPE", "IMAGE_STRUCTURE");
    signedBytes = signedBytes || (pixelType != nullptr && std::strcmp(pixelType, "SIGNEDBYTE") == 0);
  }
  pixelType_ = common == GDT_Byte && signedBytes ? tgrid::PixelTypeS8 : PixelTypeOf(common);
  validity_.reset(new NodataMask(*dataset_, bands_));
  allValid_ = validity_->AllValid();
  if (!allValid_) validitySeen_.reset(new ValidityRecord(width_, height_));
  metadata_ = ReadGdalMetadata(*dataset_, bands_, withCrs);

  GDALRasterAttributeTable* rat = first->GetDefaultRAT();
  thematic_ = first->GetColorTable() != nullptr || (rat != nullptr && rat->GetTableType() == GRTT_THEMATIC);
  if (rat != nullptr) {
    hasTable_ = true;
    table_.thematic = rat->GetTableType() != GRTT_ATHEMATIC;
    for (int c = 0; c < rat->GetColumnCount(); ++c) {
      table_.columns.push_back(
          {rat->GetNameOfCol(c), FieldTypeOf(rat->GetTypeOfCol(c)), rat->GetUsageOfCol(c)});
    }
    for (int r = 0; r < rat->GetRowCount(); ++r) {
      std::vector<std::string> row;
      for (int c = 0; c < rat->GetColumnCount(); ++c) row.push_back(rat->GetValueAsString(r, c));
      table_.rows.push_back(std::move(row));
    }
  }

  double geoTransform[6];
  if (dataset_->GetGeoTransform(geoTransform) == CE_None) {
    georeferencing_.hasGeoTransform = true;
    std::copy(geoTransform, geoTransform + 6, georeferencing_.geoTransform.begin());
  }
  if (withCrs) {
    const ProjectionForms forms = FormsOfDataset(*dataset_, {});
    georeferencing_.projectionWkt = forms.ogcWkt;
    georeferencing_.coordinateEpoch = forms.coordinateEpoch;
  }
  ReadGdalGcps(*dataset_, georeferencing_);
}

GdalDataSource::~GdalDataSource() {
  if (georeferencing_.pendingProjection) georeferencing_.pendingProjection->Abandon();
  readAhead_.reset();
  if (owned_) GDALClose(dataset_);
  if (blockCacheNeed_ != 0) ChangeBlockCache(-blockCacheNeed_);
}

boost::shared_ptr<tamsor::raster::Boundary> GdalDataSource::GetBoundary() const {
  return boost::make_shared<MiniBoundary>(static_cast<double>(width_), static_cast<double>(height_),
                                          boost::make_shared<MiniGridCRS>(georeferencing_));
}

boost::shared_ptr<iso::referencing::operation::CoordinateOperation> GdalDataSource::GetCoordinateOperation()
    const {
  return boost::make_shared<MiniCoordinateOperation>(georeferencing_);
}

void GdalDataSource::GetBandNames(std::vector<std::wstring>& names) const {
  names.clear();
  for (int band : bands_) {
    const char* description = dataset_->GetRasterBand(band)->GetDescription();
    names.push_back(description != nullptr ? FromUtf8(description) : std::wstring());
  }
}

void GdalDataSource::GetPixelType(int& type, int band) const {
  (void)band;
  type = pixelType_;
}

void GdalDataSource::IsThematic(bool& thematic, int band) const {
  (void)band;
  thematic = thematic_;
}

boost::shared_ptr<tpxm::IPixelBlock> GdalDataSource::CreatePixelBlock(long columns, long rows,
                                                                      int pixelType) {
  return boost::make_shared<RowViewBlock>(columns, rows, static_cast<int>(bands_.size()), pixelType);
}

void GdalDataSource::ReadPixelBlock(int level, const tamsor::raster::GridBoundary& area,
                                    tpxm::IPixelBlock& block) {
  (void)level;
  RememberReadFailure([&] { ReadPixels(area, block); });
}

void GdalDataSource::ReadPixels(const tamsor::raster::GridBoundary& area, tpxm::IPixelBlock& block) {
  TerrException error(kFile, "minihost::GdalDataSource::ReadPixelBlock");
  auto* target = dynamic_cast<tpxm::PixelBlock*>(&block);
  if (target == nullptr) error.Throw(__LINE__, "The pixel block is not one of the host's.");
  const long columns = area.LastColumn() - area.FirstColumn() + 1;
  const long rows = area.LastRow() - area.FirstRow() + 1;
  if (columns <= 0 || rows <= 0) error.Throw(__LINE__, "The area to read is empty.");
  const int pixelType = target->PixelType() != tgrid::PixelTypeUnknown ? target->PixelType() : pixelType_;
  if (target->GetColumnCount() != columns || target->GetRowCount() != rows ||
      target->BandCount() != static_cast<int>(bands_.size())) {
    target->Resize(columns, rows, static_cast<int>(bands_.size()), pixelType);
  }
  // A read fills the block's own buffers unless the read-ahead shows it rows.
  if (auto* view = dynamic_cast<RowViewBlock*>(target)) view->Show({});
  if (readAheadEnabled && !readAhead_) {
    readAhead_.reset(new ReadAhead(
        width_, height_, GetStripLayout().stripRows, static_cast<int>(bands_.size()), pixelType_,
        [this, label = GdalMessageLabel()](long firstRow, long chunkRows, tpxm::PixelBlock& chunk) {
          const GdalMessageLabelScope labelled(label);
          TerrException chunkError(kFile, "minihost::GdalDataSource::ReadPixelBlock");
          ReadArea(tamsor::raster::GridBoundary(0, firstRow, width_ - 1, firstRow + chunkRows - 1, nullptr),
                   chunk, pixelType_, chunkError);
        }));
  }
  if (!readAhead_) {
    ReadArea(area, *target, pixelType, error);
  } else if (!readAhead_->Serve(area, *target)) {
    readAhead_->Exclusive([&] { ReadArea(area, *target, pixelType, error); });
  }
}

void GdalDataSource::ReadArea(const tamsor::raster::GridBoundary& area, tpxm::PixelBlock& block,
                              int pixelType, TerrException& error) {
  tpxm::PixelBlock* target = &block;
  const long columns = area.LastColumn() - area.FirstColumn() + 1;
  const long rows = area.LastRow() - area.FirstRow() + 1;
  const GDALDataType type = GdalTypeOf(pixelType);
  const size_t sample = static_cast<size_t>(GDALGetDataTypeSizeBytes(type));
  const Inside inside = InsideOf(area, width_, height_);
  const GSpacing lineSpace = static_cast<GSpacing>(columns * sample);
  const size_t offset = static_cast<size_t>(inside.top) * columns * sample + inside.left * sample;
  std::vector<unsigned char*> buffers = target->GetBandBuffers();
  const GdalFailureCollector failure;
  // Every band in one call, straight into the block's buffers.
  if (!buffers.empty() &&
      dataset_->RasterIO(GF_Read, static_cast<int>(inside.x0), static_cast<int>(inside.y0),
                         static_cast<int>(inside.columns), static_cast<int>(inside.rows), buffers[0] + offset,
                         static_cast<int>(inside.columns), static_cast<int>(inside.rows), type,
                         static_cast<int>(bands_.size()), bands_.data(), static_cast<GSpacing>(sample),
                         lineSpace, static_cast<GSpacing>(target->BandSpacing()), nullptr) != CE_None) {
    error.Throw(__LINE__, ReadFailure(*dataset_, static_cast<int>(inside.x0), static_cast<int>(inside.y0),
                                      static_cast<int>(inside.columns), static_cast<int>(inside.rows), bands_,
                                      type, failure)
                              .c_str());
  }
  const bool edges = inside.columns != columns || inside.rows != rows;
  if (edges) {
    for (unsigned char* plane : buffers) RepeatEdges(plane, columns, rows, inside, sample);
  }
  if (allValid_) {
    target->ClearMask();
    return;
  }
  unsigned char* mask = target->MaskBuffer().Data();
  validity_->Fill(buffers, type, static_cast<size_t>(columns) * rows, mask,
                  [&](GDALRasterBand& band, GDALDataType bandType, unsigned char* out) {
                    ReadBandClamped(band, inside, columns, rows, bandType, out, error);
                  });
  // The rows of a read across the whole width, for the statistics and the mask file.
  if (area.FirstColumn() == 0 && columns == width_)
    validitySeen_->Note(inside.y0, inside.rows, mask + static_cast<size_t>(inside.top) * columns);
}

StripLayout GdalDataSource::GetStripLayout() const {
  // Whole rows of the source's blocks, at least 64 rows, so that each block is decoded once.
  int blockColumns = 0, blockRows = 0;
  dataset_->GetRasterBand(1)->GetBlockSize(&blockColumns, &blockRows);
  StripLayout layout;
  if (blockRows > 0)
    layout.stripRows = (std::max(64L, static_cast<long>(blockRows)) + blockRows - 1) / blockRows * blockRows;
  return layout;
}

}  // namespace minihost
