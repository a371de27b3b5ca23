#pragma once
// The steps the JPEG and PNG save drivers share: removing a failed output, the
// output deleter that guards the auxiliary step, and the auxiliary step itself.

#include <boost/shared_ptr.hpp>
#include <memory>
#include <string>

#include "host/CreatableGridCoverageFormat.h"
#include "host/LayerStack.h"
#include "host/ProgressReporting.h"
#include "host/TerrException.h"
#include "host/TtxtText.h"
#include "writers/IPPImage.h"

namespace savesupport {

// Removes the file at path when it exists and is a regular file (a device or
// FIFO the save wrote to is never unlinked). Failures stay in error's report.
void RemovePartialOutput(const std::wstring& path, TerrException& error);

// Writes the image, then, when it was written, the world and projection files
// the preferences of category ask for; destroys the writer. A failed write
// (false) or a host exception on the way (the scan, a preference, a side
// file) removes the image at path before it is reported, so no output is left
// behind looking like the requested one.
bool WriteImageWithSideFiles(std::unique_ptr<IPPImage> writer, const wchar_t* category, const std::wstring& path,
                             TerrException& error);

// While armed, its destruction removes the dataset and its projection file
// (the world file stays). Never raises: failures are printed and cleared.
class OutputDeleter {
 public:
  explicit OutputDeleter(wchar_t* datasetName) : name(datasetName) {}
  OutputDeleter(const OutputDeleter&) = delete;
  OutputDeleter& operator=(const OutputDeleter&) = delete;
  void Disarm() { armed = false; }

 protected:
  ~OutputDeleter() = default;
  // Run by the drivers' deleters from their destructors.
  void RemoveOutput(const char* sourceFile, const char* function) noexcept;

 private:
  TtxtTextU name;
  bool armed = true;
};

// Opens the layer stack of a written dataset, with an error scope of the
// caller's names.
typedef TstkLayerStackH (*OpenLayers)(TstrStringListP names);
TstkLayerStackH OpenLayersForWrite(TstrStringListP names, const char* sourceFile, const char* function);

// The auxiliary step after a successful write: layer names, task name, the
// layer stack, georeferencing, statistics without pyramids, attribute tables,
// non-standard objects, band naming. Host failures leave as exceptions.
void TransferAuxiliaryInformation(const boost::shared_ptr<tgrid::GriddedDataSource>& source,
                                  const std::wstring& path, const tamsor::raster::ParameterMap& parameters,
                                  ProgressReporting::ProgressMeter& meter, TerrException& error,
                                  OpenLayers openLayers);

}  // namespace savesupport
