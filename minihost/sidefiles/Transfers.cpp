// The auxiliary-information transfers: what a source knows beyond its pixels
// goes into the layer stack of the written dataset, and so into its .aux.xml.

#include <algorithm>
#include <string>
#include <vector>

#include "host/LayerStack.h"
#include "host/TfioFile.h"
#include "minihost/base/NumberText.h"
#include "minihost/base/Utf8.h"
#include "minihost/files/SaveSet.h"
#include "minihost/files/SaveTransaction.h"
#include "minihost/rasters/ProjectionForms.h"
#include "minihost/sidefiles/FileStatistics.h"
#include "minihost/sidefiles/GeoreferencingRecords.h"
#include "minihost/sidefiles/HostParameters.h"
#include "minihost/sidefiles/ImageHeader.h"
#include "minihost/sidefiles/LayerStackRecord.h"
#include "minihost/sidefiles/MaskFile.h"
#ifdef MINIHOST_TEST_SEAMS
#include "minihost/sidefiles/AuxCallSeam.h"
#endif

using tamsor::raster::CreatableGridCoverageFormatTSTK;

namespace {

const char kFile[] = "CreatableGridCoverageFormatTSTK";

// Refuses an empty source; the build for tests raises the failure a test asked call for.
void Enter(TerrException& error, [[maybe_unused]] const char* call,
           const boost::shared_ptr<tgrid::GriddedDataSource>& source) {
#ifdef MINIHOST_TEST_SEAMS
  std::wstring message;
  if (minihost::seam::TakeAuxFault(call, message)) error.Throw(__LINE__, message.c_str());
#endif
  if (!source) error.Throw(__LINE__, "GriddedDataSource is empty.");
}

tstk_LayerStackS& StackOf(TerrException& error, TstkLayerStackH stack) {
  if (stack == nullptr) error.Throw(__LINE__, "The layer stack is not open.");
  return *stack;
}

size_t BandCount(const tgrid::GriddedDataSource& source, size_t layers) {
  std::vector<std::wstring> names;
  source.GetBandNames(names);
  return std::min(names.size(), layers);
}

void StoreDomains(const std::vector<minihost::MetadataDomain>& domains, int band,
                  minihost::AuxDocument& aux) {
  for (const minihost::MetadataDomain& domain : domains) {
    for (const auto& item : domain.items) aux.SetMetadataItem(band, domain.name, item.first, item.second);
  }
}

// The source's metadata for the first bands bands of the dataset.
void StoreMetadata(const minihost::RasterMetadata& metadata, size_t bands, minihost::AuxDocument& aux) {
  StoreDomains(metadata.dataset, 0, aux);
  for (size_t band = 0; band < std::min(bands, metadata.bands.size()); ++band) {
    const minihost::BandMetadata& from = metadata.bands[band];
    const int number = static_cast<int>(band) + 1;
    if (!from.unitType.empty()) aux.SetBandUnitType(number, from.unitType);
    if (from.hasOffset) aux.SetBandOffset(number, from.offset);
    if (from.hasScale) aux.SetBandScale(number, from.scale);
    StoreDomains(from.domains, number, aux);
  }
}

// A JPEG, which cannot hold a mask, gets GDAL's external mask file when the
// source has invalid pixels. Any other output loses a mask file an earlier
// save left, which GDAL would apply to the new image.
void StoreMaskFile(tgrid::GriddedDataSource& source, const tstk_LayerStackS& layers, TerrException& error) {
  const std::wstring maskPath = minihost::MaskPathFor(layers.dataset);
  if (minihost::ReadImageHeader(layers.dataset).kind == minihost::ImageHeader::Jpeg) {
    // Inside a save the mask is one of its pending files; none beside a device.
    const std::wstring target = minihost::PendingPathFor(maskPath);
    if (target.empty()) return;
    std::wstring message;
    const minihost::MaskFileResult result =
        minihost::WriteMaskFile(maskPath, target, source, static_cast<int>(layers.layerCount), message);
    if (result == minihost::MaskFileResult::Failed) error.Throw(__LINE__, message.c_str());
    if (result == minihost::MaskFileResult::Written) return;
    minihost::saveset::Withdraw(maskPath);
  }
  if (tfio_FileIsRegular(maskPath.c_str(), error.ErrorReportHandle()) &&
      tfio_FileUnlink(maskPath.c_str(), error.ErrorReportHandle()) != 0) {
    error.Check(__LINE__);
    error.Throw(__LINE__, (L"Cannot remove the earlier mask file " + maskPath + L".").c_str());
  }
  error.Check(__LINE__);
}

}  // namespace

void CreatableGridCoverageFormatTSTK::TransferGeoreferencing(
    const boost::shared_ptr<tgrid::GriddedDataSource>& source, TstkLayerStackH stack) {
  TerrException error(kFile, "tamsor::raster::CreatableGridCoverageFormatTSTK::TransferGeoreferencing");
  Enter(error, "TransferGeoreferencing", source);
  tstk_LayerStackS& layers = StackOf(error, stack);
  minihost::Georeferencing georeferencing;
  if (!minihost::FindGeoreferencing(source->GetBoundary(), source->GetCoordinateOperation(),
                                    georeferencing) ||
      layers.dataset.empty()) {
    return;
  }
  const minihost::ProjectionForms projection = minihost::ProjectionTextOf(georeferencing);
  if (!projection.ogcWkt.empty()) layers.aux.SetSrs(projection.ogcWkt, projection.coordinateEpoch);
  if (georeferencing.hasGeoTransform) layers.aux.SetGeoTransform(georeferencing.geoTransform);
  if (!georeferencing.gcps.empty()) {
    layers.aux.SetGcps(georeferencing.gcps, georeferencing.gcpProjectionWkt, georeferencing.gcpAxisMapping);
  }
}

// Exact statistics of the written file's bands over its valid pixels, as GDAL
// computes them from the file, unless the host parameter asks for none.
// Pyramids are not built.
void CreatableGridCoverageFormatTSTK::TransferStatisticsAndPyramids(
    const boost::shared_ptr<tgrid::GriddedDataSource>& source, TstkLayerStackH stack,
    ParameterMap parameters) {
  TerrException error(kFile,
                      "tamsor::raster::CreatableGridCoverageFormatTSTK::TransferStatisticsAndPyramids");
#ifdef MINIHOST_TEST_SEAMS
  minihost::seam::RecordStatisticsParameters(parameters);
#endif
  Enter(error, "TransferStatisticsAndPyramids", source);
  tstk_LayerStackS& layers = StackOf(error, stack);
  bool pyramids = false;
  extractCGCFParameter<bool>(parameters, PN_COMPUTEPYRAMIDS, pyramids);
  if (pyramids) error.Throw(__LINE__, "This host does not build pyramids.");
  if (layers.dataset.empty() || !minihost::StatisticsWanted(parameters) || !minihost::AuxFilesEnabled())
    return;

  const size_t bands = BandCount(*source, layers.layerCount);
  if (bands == 0) return;
  const minihost::FileStatistics statistics = minihost::ComputeFileStatistics(
      source, minihost::saveset::ReadPath(layers.dataset), layers.dataset, bands, error);
  if (statistics.pixels == 0) return;
  const double total = static_cast<double>(statistics.pixels);
  for (size_t band = 0; band < bands; ++band) {
    const minihost::BandSummary& s = statistics.bands[band];
    const int number = static_cast<int>(band) + 1;
    if (s.count > 0) {
      layers.aux.SetBandMetadata(number, "STATISTICS_MINIMUM", minihost::RoundTripText(s.minimum));
      layers.aux.SetBandMetadata(number, "STATISTICS_MAXIMUM", minihost::RoundTripText(s.maximum));
      layers.aux.SetBandMetadata(number, "STATISTICS_MEAN", minihost::RoundTripText(s.mean));
      layers.aux.SetBandMetadata(number, "STATISTICS_STDDEV", minihost::RoundTripText(s.stdDev));
    }
    layers.aux.SetBandMetadata(number, "STATISTICS_VALID_PERCENT",
                               minihost::RoundTripText(100.0 * static_cast<double>(s.count) / total));
  }
}

void CreatableGridCoverageFormatTSTK::TransferAttributeTables(
    const boost::shared_ptr<tgrid::GriddedDataSource>& source, TstkLayerStackH stack) {
  TerrException error(kFile, "tamsor::raster::CreatableGridCoverageFormatTSTK::TransferAttributeTables");
  Enter(error, "TransferAttributeTables", source);
  tstk_LayerStackS& layers = StackOf(error, stack);
  const auto* raster = dynamic_cast<const minihost::HostRaster*>(source.get());
  const minihost::AttributeTable* table = raster != nullptr ? raster->GetAttributeTable() : nullptr;
  if (table == nullptr || layers.dataset.empty() || layers.layerCount == 0) return;
  layers.aux.SetBandAttributeTable(1, *table);
}

// The source's metadata (text domains, scale, offset, unit) and its mask file.
void CreatableGridCoverageFormatTSTK::TransferNonStandardObjects(
    const boost::shared_ptr<tgrid::GriddedDataSource>& source, TstkLayerStackH stack) {
  TerrException error(kFile, "tamsor::raster::CreatableGridCoverageFormatTSTK::TransferNonStandardObjects");
  Enter(error, "TransferNonStandardObjects", source);
  tstk_LayerStackS& layers = StackOf(error, stack);
  if (layers.dataset.empty()) return;
  const size_t bands = BandCount(*source, layers.layerCount);
  if (const auto* raster = dynamic_cast<const minihost::HostRaster*>(source.get())) {
    if (const minihost::RasterMetadata* metadata = raster->GetMetadata())
      StoreMetadata(*metadata, bands, layers.aux);
  }
  StoreMaskFile(*source, layers, error);
}

// Names the bands of the dataset the layer names belong to in its .aux.xml,
// keeping what is stored there already; a band without a name gets no description. Without layer names there
// is nothing to name.
void CreatableGridCoverageFormatTSTK::TransferBandNaming(
    const boost::shared_ptr<tgrid::GriddedDataSource>& source, TstrStringListP layerNames) {
  TerrException error(kFile, "tamsor::raster::CreatableGridCoverageFormatTSTK::TransferBandNaming");
  Enter(error, "TransferBandNaming", source);
  if (layerNames == nullptr || layerNames[0] == nullptr) return;
  const std::wstring dataset = minihost::DatasetOfLayer(layerNames[0]);
  size_t layerCount = 0;
  while (layerNames[layerCount] != nullptr) ++layerCount;
  if (!tfio_FileIsRegular(dataset.c_str(), error.ErrorReportHandle())) {
    error.Check(__LINE__);
    error.Throw(__LINE__, (L"The dataset " + dataset + L" does not exist.").c_str());
  }
  std::vector<std::wstring> names;
  source->GetBandNames(names);
  minihost::AuxDocument aux;
  std::wstring message;
  const std::wstring path = minihost::AuxDocument::PathFor(dataset);
  if (!aux.Load(path, message)) error.Throw(__LINE__, message.c_str());
  for (size_t band = 0; band < std::min(names.size(), layerCount); ++band) {
    if (!names[band].empty())
      aux.SetBandDescription(static_cast<int>(band) + 1, minihost::ToUtf8(names[band]));
  }
  if (!aux.Save(path, message)) error.Throw(__LINE__, message.c_str());
}
