// Saving a raster as JPEG/JFIF: the JPEG entries of the save driver's table.

#include <memory>

#include "formats/CreatableGridCoverageFormatJFIF.h"
#include "formats/SaveDriver.h"
#include "formats/SaveParameters.h"
#include "host/LayerStack.h"
#include "host/Preferences.h"
#include "jpeg/JpegCodes.h"
#include "writers/IPPJpeg.h"
#include "writers/ModuleLog.h"

namespace {

using namespace exportformats;

const char kSourceFile[] = "CreatableGridCoverageFormatJFIF";

// The largest width and height a baseline frame header can carry.
constexpr double kMaxJpegSide = kJpegMaxDimension;

class JPEGOutputDeleter : public OutputDeleter {
 public:
  explicit JPEGOutputDeleter(wchar_t* datasetName) : OutputDeleter(datasetName) {}
  ~JPEGOutputDeleter() { RemoveOutput(kSourceFile, __PRETTY_FUNCTION__); }
};

TstkLayerStackH openLayersForWrite(TstrStringListP names) {
  return OpenLayerStack(names, kSourceFile, __PRETTY_FUNCTION__);
}

// An out-of-range quality is logged and removed from the copy; the save goes on.
void ValidateQuality(tamsor::raster::CreatableGridCoverageFormat& format,
                     const boost::shared_ptr<tgrid::GriddedDataSource>& source,
                     tamsor::raster::ParameterMap& parameters) {
  format.ValidateParameters(source, parameters, &LogModuleWarning);
}

// The quality: the parameter when valid, else the preference.
std::unique_ptr<IPPImage> CreateJpegWriter(boost::shared_ptr<tgrid::GriddedDataSource>& source,
                                           const wchar_t* path,
                                           const tamsor::raster::ParameterMap& parameters,
                                           const wchar_t* category,
                                           const boost::shared_ptr<ProgressReporting::ProgressMeter>& meter,
                                           TerrException& error) {
  const double preferred = tpmg_GetNumberPreference(
      category, kNumQuality, static_cast<double>(kDefaultQuality), error.ErrorReportHandle());
  // The query falls back to its default when the preference is unreadable; its
  // report must not surface at the next Check, after the image is written.
  error.DiscardErrorReport();
  unsigned long parameterQuality = 0;
  const int quality =
      tamsor::raster::extractCGCFParameter<unsigned long>(parameters, kQuality, parameterQuality) &&
              parameterQuality >= kMinQuality && parameterQuality <= kMaxQuality
          ? static_cast<int>(parameterQuality)
          : QualityFromPreference(preferred);
  return std::unique_ptr<IPPImage>(new IPPJpeg(source, path, quality, meter));
}

const SaveDriverTable kJpegDriver = {
    kSourceFile,
    "CreatableGridCoverageFormatJFIF::SaveAs",
    kJfifCategory,
    /*meterBeforeErrorScope=*/true,
    /*maxPixels=*/0,
    /*maxPixelsMessage=*/nullptr,
    &ValidateQuality,
    "Input image must be athematic",
    kMaxJpegSide,
    "JPEG/JFIF format imposes an uncompressed limit of 65535 to the number of rows and columns.",
    &CreateJpegWriter,
    &ArmOutputDeleter<JPEGOutputDeleter>,
    &openLayersForWrite,
};

}  // namespace

bool CreatableGridCoverageFormatJFIF::SaveAs(boost::shared_ptr<tgrid::GriddedDataSource>& source,
                                             const urilib::URI& uri,
                                             tamsor::raster::ParameterMap parameters) {
  return RunSaveDriver(kJpegDriver, *this, source, uri, parameters);
}
