// Saving a raster as PNG.

#include <memory>

#include "formats/CreatableGridCoverageFormatPNG.h"

#include "formats/SaveParameters.h"
#include "formats/SaveSupport.h"
#include "host/LayerStack.h"
#include "host/TtxtText.h"
#include "writers/IPPPng.h"

namespace {

const char kSourceFile[] = "CreatableGridCoverageFormatPNG";

class PNGOutputDeleter : public savesupport::OutputDeleter {
 public:
  explicit PNGOutputDeleter(wchar_t* datasetName) : OutputDeleter(datasetName) {}
  // __PRETTY_FUNCTION__ expands here, so RemoveOutput is told of this destructor and not of the
  // shared base.
  ~PNGOutputDeleter() { RemoveOutput(kSourceFile, __PRETTY_FUNCTION__); }
};

// Matches the OpenLayers pointer type and adds this driver's names to the shared opener.
TstkLayerStackH openLayersForWrite(TstrStringListP names) {
  return savesupport::OpenLayersForWrite(names, kSourceFile, __PRETTY_FUNCTION__);
}

}  // namespace

// Goes through the checks, the image with its side files, then the auxiliary step. Unlike the JPEG
// save it has no quality to settle, and it does not ask whether the source is thematic.
bool CreatableGridCoverageFormatPNG::SaveAs(boost::shared_ptr<tgrid::GriddedDataSource>& source,
                                            const urilib::URI& uri, tamsor::raster::ParameterMap parameters) {
  TerrException error(kSourceFile, "CreatableGridCoverageFormatPNG::SaveAs");
  if (!source) error.Throw(__LINE__, "GriddedDataSource is empty.");
  boost::shared_ptr<tamsor::raster::Boundary> boundary = source->GetBoundary();
  // The limit itself is allowed: 16000 × 16000 is exactly 256000000 and passes, 16001 × 16000 is
  // refused.
  if (boundary->GetHeight() * boundary->GetWidth() > 256000000.0)
    error.Throw(__LINE__, "PNG output limited to 256 million pixels.");

  tamsor::raster::ParameterMap copy(parameters);
  unsigned long unused = 0;
  tamsor::raster::extractCGCFParameter<unsigned long>(copy, saveparams::kBlockWidth, unused);
  tamsor::raster::extractCGCFParameter<unsigned long>(copy, saveparams::kBlockHeight, unused);

  boost::shared_ptr<ProgressReporting::ProgressMeter> meter =
      ProgressReporting::ProgressMeterFactory::Create(ProgressReporting::ProgressMeterFactory::get_ExecutionID());
  meter->ReportProgress(0.0);
  TtxtTextU datasetName(tstk::GetDatasetNameFromURI(uri));
  const std::wstring path = ttxt::twiden(std::wstring(datasetName.IsEmpty() ? L"" : datasetName.Get()));
  meter->SetTaskName(L"Saving to " + path);

  std::vector<std::wstring> bandNames;
  source->GetBandNames(bandNames);
  if (bandNames.size() != 1 && bandNames.size() != 3)
    error.Throw(__LINE__, "Please select an input file with only one or three layers.");
  int pixelType = 0;
  source->GetPixelType(pixelType, 0);
  if (pixelType != tgrid::PixelTypeU8)
    error.Throw(__LINE__, "Make sure that input or output image data type must be unsigned 8 bit.");

  TtxtTextU category(tstr_Duplicate(saveparams::kPngCategory));
  std::unique_ptr<IPPPng> writer(new IPPPng(source, path.c_str(), meter));
  // The image step is confined to the first 98 percent, so the meter does not show completion
  // while auxiliary data is still to be written. The full range is restored afterwards for the
  // closing report of 100.
  meter->SetProgressInterval(0.0, 98.0);
  if (!savesupport::WriteImageWithSideFiles(std::move(writer), category, path, error)) return false;

  meter->SetProgressInterval(0.0, 100.0);
  // Created only once the image is written, since a failed write has already removed its own
  // output.
  PNGOutputDeleter deleter(tstk::GetDatasetNameFromURI(uri));
  savesupport::TransferAuxiliaryInformation(source, path, copy, *meter, error, &openLayersForWrite);
  meter->ReportProgress(100.0);
  // Comes after the last step that can throw; disarming sooner would leave an image with
  // incomplete auxiliary data behind on an exception.
  deleter.Disarm();
  return true;
}
