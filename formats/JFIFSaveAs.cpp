// Saving a raster as JPEG/JFIF.

#include <memory>

#include "formats/CreatableGridCoverageFormatJFIF.h"
#include "formats/JfifLog.h"
#include "formats/SaveParameters.h"
#include "formats/SaveSupport.h"
#include "host/LayerStack.h"
#include "host/Preferences.h"
#include "host/TtxtText.h"
#include "writers/IPPJpeg.h"

namespace {

const char kSourceFile[] = "CreatableGridCoverageFormatJFIF";

// Runs the removal from its own destructor, while the base part with the name and the armed flag
// still exists. The base destructor is protected and not virtual, so the object has to be
// destroyed as this type.
class JPEGOutputDeleter : public savesupport::OutputDeleter {
 public:
  explicit JPEGOutputDeleter(wchar_t* datasetName) : OutputDeleter(datasetName) {}
  ~JPEGOutputDeleter() { RemoveOutput(kSourceFile, __PRETTY_FUNCTION__); }
};

// A plain function, because TransferAuxiliaryInformation takes a pointer whose signature has no
// room for the source file and function names.
TstkLayerStackH openLayersForWrite(TstrStringListP names) {
  return savesupport::OpenLayersForWrite(names, kSourceFile, __PRETTY_FUNCTION__);
}

}  // namespace

// The input checks come before the writer is made, so an unsuitable raster is turned away before
// any image is written. False is returned only when the image write fails.
bool CreatableGridCoverageFormatJFIF::SaveAs(boost::shared_ptr<tgrid::GriddedDataSource>& source,
                                             const urilib::URI& uri, tamsor::raster::ParameterMap parameters) {
  boost::shared_ptr<ProgressReporting::ProgressMeter> meter =
      ProgressReporting::ProgressMeterFactory::Create(ProgressReporting::ProgressMeterFactory::get_ExecutionID());
  TerrException error(kSourceFile, "CreatableGridCoverageFormatJFIF::SaveAs");
  if (!source) error.Throw(__LINE__, "GriddedDataSource is empty.");

  tamsor::raster::ParameterMap validated(parameters);
  // A bad quality does not stop the save: 300 is logged, dropped from the copy, and the preference
  // decides below.
  ValidateParameters(source, validated, &LogValidationWarning);

  bool thematic = false;
  source->IsThematic(thematic, 0);
  if (thematic) error.Throw(__LINE__, "Input image must be athematic");

  meter->ReportProgress(0.0);
  TtxtTextU datasetName(tstk::GetDatasetNameFromURI(uri));
  const std::wstring path = ttxt::twiden(std::wstring(datasetName.IsEmpty() ? L"" : datasetName.Get()));
  meter->SetTaskName(L"Saving to " + path);

  std::vector<std::wstring> bandNames;
  source->GetBandNames(bandNames);
  boost::shared_ptr<tamsor::raster::Boundary> boundary = source->GetBoundary();
  if (bandNames.size() != 1 && bandNames.size() != 3)
    error.Throw(__LINE__, "Please select an input file with only one or three layers.");
  int pixelType = 0;
  source->GetPixelType(pixelType, 0);
  if (pixelType != tgrid::PixelTypeU8)
    error.Throw(__LINE__, "Make sure that input or output image data type must be unsigned 8 bit.");
  // A JPEG frame header holds each dimension in 16 bits, so 65535 passes and 65536 is refused.
  if (boundary->GetWidth() > 65535.0 || boundary->GetHeight() > 65535.0)
    error.Throw(__LINE__, "JPEG/JFIF format imposes an uncompressed limit of 65535 to the number of rows and columns.");

  TtxtTextU category(tstr_Duplicate(saveparams::kJfifCategory));
  const double preferred = tpmg_GetNumberPreference(category, saveparams::kNumQuality,
                                                    static_cast<double>(saveparams::kDefaultQuality),
                                                    error.ErrorReportHandle());
  // The query falls back to its default when the preference is unreadable; its
  // report must not surface at the next Check, after the image is written.
  error.DiscardErrorReport();
  unsigned long parameterQuality = 0;
  // Extraction runs first and fills parameterQuality before the range tests read it. A parameter
  // of 60 wins over the preference.
  const int quality =
      tamsor::raster::extractCGCFParameter<unsigned long>(validated, saveparams::kQuality, parameterQuality) &&
              parameterQuality >= saveparams::kMinQuality && parameterQuality <= saveparams::kMaxQuality
          ? static_cast<int>(parameterQuality)
          : saveparams::QualityFromPreference(preferred);

  std::unique_ptr<IPPJpeg> writer(new IPPJpeg(source, path.c_str(), quality, meter));
  meter->SetProgressInterval(0.0, 98.0);
  // On false the image has already been removed, and no deleter exists yet. The call also destroys
  // the writer, so path outlives the pointer the writer was given.
  if (!savesupport::WriteImageWithSideFiles(std::move(writer), category, path, error)) return false;

  meter->SetProgressInterval(0.0, 100.0);
  // Armed from here on: an exception in the auxiliary step or the last progress report unwinds
  // through the deleter, which removes the written dataset.
  JPEGOutputDeleter deleter(tstk::GetDatasetNameFromURI(uri));
  savesupport::TransferAuxiliaryInformation(source, path, validated, *meter, error, &openLayersForWrite);
  meter->ReportProgress(100.0);
  deleter.Disarm();
  return true;
}
