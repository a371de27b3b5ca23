#pragma once
// The one save driver behind CreatableGridCoverageFormatJFIF::SaveAs and
// CreatableGridCoverageFormatPNG::SaveAs. Each format describes what sets it
// apart in a SaveDriverTable (names, limits, messages and hooks); RunSaveDriver
// runs the steps both share, in their order, and consults the table where the
// two differ.

#include <boost/shared_ptr.hpp>
#include <memory>

#include "formats/SaveSupport.h"
#include "host/CreatableGridCoverageFormat.h"
#include "host/GriddedDataSource.h"
#include "host/ProgressReporting.h"
#include "host/TerrException.h"
#include "host/Uri.h"
#include "writers/IPPImage.h"

namespace exportformats {

// Reads or checks the save's own copy of the parameter map, before progress starts.
typedef void (*ReadParameters)(tamsor::raster::CreatableGridCoverageFormat& format,
                               const boost::shared_ptr<tgrid::GriddedDataSource>& source,
                               tamsor::raster::ParameterMap& parameters);

// Creates the writer of an accepted source; may read the preferences of category.
typedef std::unique_ptr<IPPImage> (*CreateWriter)(
    boost::shared_ptr<tgrid::GriddedDataSource>& source, const wchar_t* path,
    const tamsor::raster::ParameterMap& parameters, const wchar_t* category,
    const boost::shared_ptr<ProgressReporting::ProgressMeter>& meter, TerrException& error);

// An armed output deleter of the driver's own class, for datasetName (taken over).
typedef ArmedOutputDeleter (*ArmDriverOutputDeleter)(wchar_t* datasetName);

struct SaveDriverTable {
  // The error scope of SaveAs: source-file and function name.
  const char* sourceFile;
  const char* function;
  // The preference category.
  const wchar_t* category;
  // True: the progress meter is created before the error scope; false: after
  // the pixel limit and the parameters were checked.
  bool meterBeforeErrorScope;
  // The largest width × height, tested right after the empty-source check,
  // before the meter exists; 0 for none.
  double maxPixels;
  const char* maxPixelsMessage;
  ReadParameters readParameters;
  // The refusal of a thematic source; null when thematic sources are saved.
  const char* thematicMessage;
  // The largest width and height, tested after the pixel type; 0 for none.
  double maxSide;
  const char* maxSideMessage;
  CreateWriter createWriter;
  ArmDriverOutputDeleter armOutputDeleter;
  OpenLayers openLayers;
};

// The save of source to uri as table describes it; format is the format
// object whose SaveAs this is. True: the image and its auxiliary information
// were written; false: writing the image failed and no image is left.
// Refusals and host failures leave as the host's exception.
bool RunSaveDriver(const SaveDriverTable& table, tamsor::raster::CreatableGridCoverageFormat& format,
                   boost::shared_ptr<tgrid::GriddedDataSource>& source, const urilib::URI& uri,
                   const tamsor::raster::ParameterMap& parameters);

}  // namespace exportformats
