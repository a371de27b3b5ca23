// Saving a raster as PNG: the PNG entries of the save driver's table.

#include <memory>

#include "formats/CreatableGridCoverageFormatPNG.h"
#include "formats/SaveDriver.h"
#include "formats/SaveParameters.h"
#include "host/LayerStack.h"
#include "writers/IPPPng.h"

namespace {

using namespace exportformats;

const char kSourceFile[] = "CreatableGridCoverageFormatPNG";

// 256 million pixels (not 2^28), tested as width × height in doubles.
constexpr double kMaxPngPixels = 256000000.0;

// Exists for its destructor: ArmOutputDeleter deletes the object as this class, so
// __PRETTY_FUNCTION__ puts this destructor's name into the error scope of the removal.
class PNGOutputDeleter : public OutputDeleter {
 public:
  explicit PNGOutputDeleter(wchar_t* datasetName) : OutputDeleter(datasetName) {}
  ~PNGOutputDeleter() { RemoveOutput(kSourceFile, __PRETTY_FUNCTION__); }
};

// __PRETTY_FUNCTION__ has to expand here; inside OpenLayerStack it would name that function
// instead.
TstkLayerStackH openLayersForWrite(TstrStringListP names) {
  return OpenLayerStack(names, kSourceFile, __PRETTY_FUNCTION__);
}

// The block parameters are read for their type only: their values have no effect.
void CheckBlockParameterTypes(tamsor::raster::CreatableGridCoverageFormat&,
                              const boost::shared_ptr<tgrid::GriddedDataSource>&,
                              tamsor::raster::ParameterMap& parameters) {
  unsigned long unused = 0;
  // The returned flags are ignored too, so a map without block sizes is accepted.
  tamsor::raster::extractCGCFParameter<unsigned long>(parameters, kBlockWidth, unused);
  tamsor::raster::extractCGCFParameter<unsigned long>(parameters, kBlockHeight, unused);
}

// The map, the category and the error scope go unused, but the signature must match the table's
// CreateWriter pointer type.
std::unique_ptr<IPPImage> CreatePngWriter(boost::shared_ptr<tgrid::GriddedDataSource>& source,
                                          const wchar_t* path, const tamsor::raster::ParameterMap&,
                                          const wchar_t*,
                                          const boost::shared_ptr<ProgressReporting::ProgressMeter>& meter,
                                          TerrException&) {
  return std::unique_ptr<IPPImage>(new IPPPng(source, path, meter));
}

// The initializers are positional and must follow the field order of SaveDriverTable. A null
// thematicMessage and a zero maxSide switch those two checks off. The driver refuses only what
// exceeds maxPixels: 16000 × 16000 is exactly 256000000 and is saved, 16001 × 16000 is 256016000
// and is refused.
const SaveDriverTable kPngDriver = {
    kSourceFile,
    "CreatableGridCoverageFormatPNG::SaveAs",
    kPngCategory,
    /*meterBeforeErrorScope=*/false,
    kMaxPngPixels,
    "PNG output limited to 256 million pixels.",
    &CheckBlockParameterTypes,
    /*thematicMessage=*/nullptr,
    /*maxSide=*/0,
    /*maxSideMessage=*/nullptr,
    &CreatePngWriter,
    &ArmOutputDeleter<PNGOutputDeleter>,
    &openLayersForWrite,
};

}  // namespace

bool CreatableGridCoverageFormatPNG::SaveAs(boost::shared_ptr<tgrid::GriddedDataSource>& source,
                                            const urilib::URI& uri, tamsor::raster::ParameterMap parameters) {
  return RunSaveDriver(kPngDriver, *this, source, uri, parameters);
}
