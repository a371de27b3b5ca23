/*
 * Carries one save from its checks to the finished dataset. Refusals are thrown before the writer
 * is created, so they leave no output of this save behind. After that, cleanup has two owners:
 * WriteImageWithSideFiles removes the image if writing fails, and the armed deleter removes it if
 * the auxiliary step throws.
 */
#include "formats/SaveDriver.h"

#include <string>
#include <vector>

#include "host/Boundary.h"
#include "host/LayerStack.h"
#include "host/TtxtText.h"

namespace exportformats {

namespace {

// The image takes the meter to 98; the auxiliary step takes it to 100.
constexpr double kImageProgressEnd = 98.0;
constexpr double kProgressEnd = 100.0;

boost::shared_ptr<ProgressReporting::ProgressMeter> CreateMeter() {
  return ProgressReporting::ProgressMeterFactory::Create(
      ProgressReporting::ProgressMeterFactory::get_ExecutionID());
}

}  // namespace

bool RunSaveDriver(const SaveDriverTable& table, tamsor::raster::CreatableGridCoverageFormat& format,
                   boost::shared_ptr<tgrid::GriddedDataSource>& source, const urilib::URI& uri,
                   const tamsor::raster::ParameterMap& parameters) {
  boost::shared_ptr<ProgressReporting::ProgressMeter> meter;
  if (table.meterBeforeErrorScope) meter = CreateMeter();
  TerrException error(table.sourceFile, table.function);
  if (!source) error.Throw(__LINE__, "GriddedDataSource is empty.");

  boost::shared_ptr<tamsor::raster::Boundary> boundary;
  if (table.maxPixels > 0) {
    // Fetched early only for a format with a pixel limit, and reused for the side check below.
    boundary = source->GetBoundary();
    if (boundary->GetHeight() * boundary->GetWidth() > table.maxPixels)
      error.Throw(__LINE__, table.maxPixelsMessage);
  }
  // The hook may erase entries, as the JPEG one does with a bad quality. The writer and the
  // auxiliary step see the edited copy, while the caller's map stays as it was.
  tamsor::raster::ParameterMap copy(parameters);
  table.readParameters(format, source, copy);
  if (table.thematicMessage != nullptr) {
    bool thematic = false;
    source->IsThematic(thematic, 0);
    if (thematic) error.Throw(__LINE__, table.thematicMessage);
  }

  if (!meter) meter = CreateMeter();
  meter->ReportProgress(0.0);
  TtxtTextU datasetName(tstk::GetDatasetNameFromURI(uri));
  // A wstring must not be built from a null pointer, hence the test for an empty name.
  const std::wstring path = ttxt::twiden(std::wstring(datasetName.IsEmpty() ? L"" : datasetName.Get()));
  meter->SetTaskName(L"Saving to " + path);

  std::vector<std::wstring> bandNames;
  source->GetBandNames(bandNames);
  if (!boundary) boundary = source->GetBoundary();
  if (bandNames.size() != 1 && bandNames.size() != 3)
    error.Throw(__LINE__, "Please select an input file with only one or three layers.");
  int pixelType = 0;
  source->GetPixelType(pixelType, 0);
  if (pixelType != tgrid::PixelTypeU8)
    error.Throw(__LINE__, "Make sure that input or output image data type must be unsigned 8 bit.");
  if (table.maxSide > 0 && (boundary->GetWidth() > table.maxSide || boundary->GetHeight() > table.maxSide))
    error.Throw(__LINE__, table.maxSideMessage);

  TtxtTextU category(tstr_Duplicate(table.category));
  std::unique_ptr<IPPImage> writer = table.createWriter(source, path.c_str(), copy, category, meter, error);
  meter->SetProgressInterval(0.0, kImageProgressEnd);
  if (!WriteImageWithSideFiles(std::move(writer), category, path, error)) return false;

  meter->SetProgressInterval(0.0, kProgressEnd);
  // Armed only once the image is written. The name is requested anew because the deleter takes
  // ownership of it, while datasetName keeps its own.
  ArmedOutputDeleter deleter = table.armOutputDeleter(tstk::GetDatasetNameFromURI(uri));
  TransferAuxiliaryInformation(source, path, copy, *meter, error, table.openLayers);
  meter->ReportProgress(kProgressEnd);
  // Disarmed last, so an exception from the auxiliary step or the final progress report still
  // removes the output.
  deleter->Disarm();
  return true;
}

}  // namespace exportformats
