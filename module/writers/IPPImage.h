#pragma once
// The base of the image writers: binds a data source, an output path and, for
// JPEG, a quality and a progress meter.

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <string>
#include <vector>

#include "host/GriddedDataSource.h"
#include "host/ProgressReporting.h"
#include "writers/ExportApi.h"

// Image size and band count as the writers take them from their source.
struct ImageGeometry {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bands = 0;
};

class EXPORTFORMATS_API IPPImage {
 public:
  IPPImage(boost::shared_ptr<tgrid::GriddedDataSource>& source, const wchar_t* path, int quality,
           boost::shared_ptr<ProgressReporting::ProgressMeter> meter);
  IPPImage(boost::shared_ptr<tgrid::GriddedDataSource>& source, const wchar_t* path,
           boost::shared_ptr<ProgressReporting::ProgressMeter> meter);
  IPPImage(const IPPImage& other);
  IPPImage& operator=(const IPPImage& other);
  virtual ~IPPImage();

  virtual bool WriteImage() = 0;

  // Writes the world file of the written image, and its projection file when
  // writePrj is set and the source has a projection.
  void TransferGeoreferencingToWorldAndPRJFiles(bool writePrj);

 protected:
  // Band count from the band names, width and height from the boundary, truncated.
  ImageGeometry ReadGeometry() const;

  int32_t quality;
  const wchar_t* path;  // borrowed: the caller keeps it alive as long as the writer
  boost::shared_ptr<ProgressReporting::ProgressMeter> progressMeter;
  boost::shared_ptr<tgrid::GriddedDataSource> source;
};
