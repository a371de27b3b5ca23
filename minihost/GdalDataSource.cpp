/*
 * Presents a GDAL dataset as a raster source for the host. Open hands the dataset to Adopt, which
 * checks that it has bands and passes it to the constructor, where band list, pixel type,
 * validity, metadata, attribute table and georeferencing are gathered once. Pixels are read only
 * on request, clamped at the image edges. The object owns the dataset and closes it on
 * destruction. The order of bands_, which leaves out the alpha band, is also the order of band
 * names and block buffers.
 */
#include "minihost/GdalDataSource.h"

#include <gdal_priv.h>
#include <gdal_rat.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <boost/make_shared.hpp>
#include <cstring>

#include "host/TerrException.h"
#include "minihost/GdalMetadata.h"
#include "minihost/HostControl.h"
#include "minihost/NodataMask.h"

namespace minihost {

namespace {

const char kFile[] = "GdalDataSource";

// GDAL types without a case here, such as the complex ones, become PixelTypeUnknown.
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

// PixelTypeS8 goes through the default: a band tagged SIGNEDBYTE is stored as GDT_Byte, so reading
// it as GDT_Byte leaves its bit patterns unchanged.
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

// Must run before another GDAL call replaces the last error; the fallback serves when GDAL left no
// text.
std::wstring LastGdalMessage(const std::wstring& fallback) {
  const char* message = CPLGetLastErrorMsg();
  return message != nullptr && *message != '\0' ? FromUtf8(message) : fallback;
}

// Reads rows [firstRow, lastRow] and columns [firstColumn, lastColumn] of band
// into out (rows packed at the area's width), the parts outside the image
// repeating its last row and column.
void ReadClamped(GDALRasterBand* band, long width, long height, const tamsor::raster::GridBoundary& area,
                 GDALDataType type, unsigned char* out, TerrException& error) {
  const long columns = area.LastColumn() - area.FirstColumn() + 1;
  const long rows = area.LastRow() - area.FirstRow() + 1;
  // With width 100 and columns -2 to 4, x0 is 0 and x1 is 4, so 5 columns are read for an output
  // of 7. An area wholly to the right, say 100 to 105, clamps to x0 = x1 = 99, so at least one
  // column is always there to repeat.
  const long x0 = std::clamp(area.FirstColumn(), 0L, width - 1),
             x1 = std::clamp(area.LastColumn(), 0L, width - 1);
  const long y0 = std::clamp(area.FirstRow(), 0L, height - 1),
             y1 = std::clamp(area.LastRow(), 0L, height - 1);
  const long readColumns = x1 - x0 + 1, readRows = y1 - y0 + 1;
  const size_t sample = static_cast<size_t>(GDALGetDataTypeSizeBytes(type));
  std::vector<unsigned char> inside(static_cast<size_t>(readColumns) * readRows * sample);
  // Source window and buffer have the same size, so GDAL converts the sample type but does not
  // resample. The zero spacings mean tightly packed rows.
  if (band->RasterIO(GF_Read, static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(readColumns),
                     static_cast<int>(readRows), inside.data(), static_cast<int>(readColumns),
                     static_cast<int>(readRows), type, 0, 0, nullptr) != CE_None) {
    error.Throw(__LINE__, LastGdalMessage(L"GDAL could not read the raster.").c_str());
  }
  for (long row = 0; row < rows; ++row) {
    const long sourceRow = std::clamp(area.FirstRow() + row, y0, y1) - y0;
    unsigned char* target = out + static_cast<size_t>(row) * columns * sample;
    for (long column = 0; column < columns; ++column) {
      // Continuing the example of columns -2 to 4, output columns 0, 1 and 2 all take source
      // column 0, and output column 6 takes source column 4.
      const long sourceColumn = std::clamp(area.FirstColumn() + column, x0, x1) - x0;
      std::memcpy(target + column * sample,
                  &inside[(static_cast<size_t>(sourceRow) * readColumns + sourceColumn) * sample], sample);
    }
  }
}

}  // namespace

boost::shared_ptr<GdalDataSource> GdalDataSource::Open(const std::string& path) {
  // A function-local static is initialised once, even with concurrent callers, so the drivers are
  // registered on the first Open only; the comma expression merely supplies a value to store.
  static const bool registered = (GDALAllRegister(), true);
  (void)registered;
  TerrException error(kFile, "minihost::GdalDataSource::Open");
  // Clears any earlier error, so that the text reported below belongs to this open. The quiet
  // handler suppresses printing only; GDAL still records the message.
  CPLErrorReset();
  CPLPushErrorHandler(CPLQuietErrorHandler);
  GDALDataset* dataset = GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY);
  CPLPopErrorHandler();
  if (dataset == nullptr) {
    error.Throw(__LINE__, LastGdalMessage(L"GDAL cannot open " + FromUtf8(path) + L".").c_str());
  }
  return Adopt(GDALDataset::ToHandle(dataset), path);
}

// Takes over the handle, which must not be null. It is closed here when the dataset has no bands,
// and otherwise by the destructor, so the caller must not close it after either outcome.
boost::shared_ptr<GdalDataSource> GdalDataSource::Adopt(GDALDatasetH handle, const std::string& description) {
  TerrException error(kFile, "minihost::GdalDataSource::Adopt");
  GDALDataset* dataset = GDALDataset::FromHandle(handle);
  if (dataset->GetRasterCount() == 0) {
    GDALClose(dataset);
    error.Throw(__LINE__, (FromUtf8(description) + L" has no raster bands.").c_str());
  }
  return boost::shared_ptr<GdalDataSource>(new GdalDataSource(dataset));
}

GdalDataSource::GdalDataSource(GDALDataset* dataset)
    : dataset_(dataset), width_(dataset->GetRasterXSize()), height_(dataset->GetRasterYSize()) {
  GDALRasterBand* first = dataset_->GetRasterBand(1);
  const int alphaBand = NodataMask::AlphaBandOf(*dataset_);
  GDALDataType common = first->GetRasterDataType();
  bool signedBytes = false;
  for (int band = 1; band <= dataset_->GetRasterCount(); ++band) {
    if (band == alphaBand) continue;
    bands_.push_back(band);
    GDALRasterBand* raster = dataset_->GetRasterBand(band);
    // Widens to a type that holds every band seen so far: Byte with Int16 gives Int16, UInt16 with
    // Int16 gives Int32.
    common = GDALDataTypeUnion(common, raster->GetRasterDataType());
    const char* pixelType = raster->GetMetadataItem("PIXELTYPE", "IMAGE_STRUCTURE");
    signedBytes = signedBytes || (pixelType != nullptr && std::strcmp(pixelType, "SIGNEDBYTE") == 0);
  }
  // The SIGNEDBYTE tag counts only while the common type is still GDT_Byte; a tagged byte band
  // beside an Int16 band yields PixelTypeS16.
  pixelType_ = common == GDT_Byte && signedBytes ? tgrid::PixelTypeS8 : PixelTypeOf(common);
  // Has to follow the loop above, because both the mask and the metadata reader are given the
  // finished bands_.
  validity_.reset(new NodataMask(*dataset_, bands_));
  allValid_ = validity_->AllValid();
  metadata_ = ReadGdalMetadata(*dataset_, bands_);

  GDALRasterAttributeTable* rat = first->GetDefaultRAT();
  // Only band 1 decides: a colour table is enough by itself, even without an attribute table.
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
      // Every cell is kept as text whatever its column type; FieldTypeOf records how to interpret
      // it. Copying into std::string matters because GDAL keeps ownership of the returned text.
      for (int c = 0; c < rat->GetColumnCount(); ++c) row.push_back(rat->GetValueAsString(r, c));
      table_.rows.push_back(std::move(row));
    }
  }

  double geoTransform[6];
  // On failure hasGeoTransform is not set here, so an image without a transform stays
  // distinguishable from one with real coefficients.
  if (dataset_->GetGeoTransform(geoTransform) == CE_None) {
    georeferencing_.hasGeoTransform = true;
    std::copy(geoTransform, geoTransform + 6, georeferencing_.geoTransform.begin());
  }
  if (const OGRSpatialReference* srs = dataset_->GetSpatialRef()) {
    char* wkt = nullptr;
    if (srs->exportToWkt(&wkt) == OGRERR_NONE && wkt != nullptr) georeferencing_.projectionWkt = wkt;
    // exportToWkt allocates the text, so it is freed whether or not the export succeeded; CPLFree
    // accepts null.
    CPLFree(wkt);
  }
  ReadGdalGcps(*dataset_, georeferencing_);
}

GdalDataSource::~GdalDataSource() { GDALClose(dataset_); }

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
    // A band without a description still adds an empty name, which keeps names[i] in step with
    // bands_[i].
    names.push_back(description != nullptr ? FromUtf8(description) : std::wstring());
  }
}

// The band number is ignored because the source reports one common type for all its bands.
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
  return boost::make_shared<tpxm::PixelBlock>(columns, rows, static_cast<int>(bands_.size()), pixelType);
}

// Fills the block with the area, whose bounds are inclusive and may reach beyond the image; level
// has no effect. The block must be a tpxm::PixelBlock, since its buffers and mask are written
// directly.
void GdalDataSource::ReadPixelBlock(int level, const tamsor::raster::GridBoundary& area,
                                    tpxm::IPixelBlock& block) {
  (void)level;
  TerrException error(kFile, "minihost::GdalDataSource::ReadPixelBlock");
  auto* target = dynamic_cast<tpxm::PixelBlock*>(&block);
  if (target == nullptr) error.Throw(__LINE__, "The pixel block is not one of the host's.");
  const long columns = area.LastColumn() - area.FirstColumn() + 1;
  const long rows = area.LastRow() - area.FirstRow() + 1;
  if (columns <= 0 || rows <= 0) error.Throw(__LINE__, "The area to read is empty.");
  // A type already set on the block wins, and GDAL converts to it; the source's own type applies
  // only when the block's is unknown.
  const int pixelType = target->PixelType() != tgrid::PixelTypeUnknown ? target->PixelType() : pixelType_;
  if (target->GetColumnCount() != columns || target->GetRowCount() != rows ||
      target->BandCount() != static_cast<int>(bands_.size())) {
    target->Resize(columns, rows, static_cast<int>(bands_.size()), pixelType);
  }
  const GDALDataType type = GdalTypeOf(pixelType);
  // Fetched after any Resize, so that the pointers belong to the block's final shape.
  std::vector<unsigned char*> buffers = target->GetBandBuffers();
  for (size_t i = 0; i < bands_.size(); ++i) {
    ReadClamped(dataset_->GetRasterBand(bands_[i]), width_, height_, area, type, buffers[i], error);
  }
  if (allValid_) {
    // Drops any mask left in a reused block by an earlier read.
    target->ClearMask();
  } else {
    // Runs after the bands are read, because Fill is handed their buffers. The callback reads any
    // further band it needs over the same area with the same edge clamping, so mask and pixels
    // stay aligned outside the image too.
    validity_->Fill(buffers, type, static_cast<size_t>(columns) * rows, target->MaskBuffer().Data(),
                    [&](GDALRasterBand& band, GDALDataType bandType, unsigned char* out) {
                      ReadClamped(&band, width_, height_, area, bandType, out, error);
                    });
  }
}

}  // namespace minihost
