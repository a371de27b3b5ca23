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

namespace exportformats {

// Removes the file at path when it exists and is a regular file (a device or
// FIFO the save wrote to is never unlinked). Failures stay in error's report.
void RemovePartialOutput(const std::wstring& path, TerrException& error);

// Writes the image, then, when it was written, the world and projection files
// the preferences of category ask for; destroys the writer. A failed write
// (false) or a host exception on the way (the scan, a preference, a side
// file) removes the image at path before it is reported, so no output is left
// behind looking like the requested one.
bool WriteImageWithSideFiles(std::unique_ptr<IPPImage> writer, const wchar_t* category,
                             const std::wstring& path, TerrException& error);

// While armed, its destruction removes the dataset and its projection file
// (the world file stays). Never raises: failures are printed and cleared.
// Each driver derives its own deleter, whose destructor calls RemoveOutput
// with an error scope of the driver's file name and of the destructor's
// qualified name; no destructor is virtual, which would change that name.
class OutputDeleter {
 public:
  explicit OutputDeleter(wchar_t* datasetName) : name_(datasetName) {}
  OutputDeleter(const OutputDeleter&) = delete;
  OutputDeleter& operator=(const OutputDeleter&) = delete;
  void Disarm() { armed_ = false; }

 protected:
  ~OutputDeleter() = default;
  void RemoveOutput(const char* sourceFile, const char* function) noexcept;

 private:
  TtxtTextU name_;
  bool armed_ = true;
};

// An armed deleter of a driver's class, destroyed as that class.
typedef std::unique_ptr<OutputDeleter, void (*)(OutputDeleter*)> ArmedOutputDeleter;
template <class Deleter>
ArmedOutputDeleter ArmOutputDeleter(wchar_t* datasetName) {
  return ArmedOutputDeleter(new Deleter(datasetName),
                            [](OutputDeleter* deleter) { delete static_cast<Deleter*>(deleter); });
}

// Opens the layer stack of a written dataset: each driver's openLayersForWrite.
typedef TstkLayerStackH (*OpenLayers)(TstrStringListP names);
// What the drivers' openLayersForWrite do, with an error scope of their names.
TstkLayerStackH OpenLayerStack(TstrStringListP names, const char* sourceFile, const char* function);

// The auxiliary step after a successful write: layer names, task name, the
// layer stack, georeferencing, statistics without pyramids, attribute tables,
// non-standard objects, band naming. Host failures leave as exceptions.
void TransferAuxiliaryInformation(const boost::shared_ptr<tgrid::GriddedDataSource>& source,
                                  const std::wstring& path, const tamsor::raster::ParameterMap& parameters,
                                  ProgressReporting::ProgressMeter& meter, TerrException& error,
                                  OpenLayers openLayers);

}  // namespace exportformats
