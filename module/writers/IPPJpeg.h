#pragma once
// The JPEG image writer: baseline JPEG, grey for one band, YCbCr 4:2:0 otherwise.

#include <boost/shared_ptr.hpp>

#include "writers/ExportApi.h"
#include "writers/IPPImage.h"

class EXPORTFORMATS_API IPPJpeg : public IPPImage {
 public:
  IPPJpeg(boost::shared_ptr<tgrid::GriddedDataSource>& source, const wchar_t* path, int quality,
          boost::shared_ptr<ProgressReporting::ProgressMeter> meter);
  IPPJpeg(const IPPJpeg& other);
  IPPJpeg& operator=(const IPPJpeg& other);
  ~IPPJpeg() override;

  // Writes the whole file; false when the file cannot be opened or the encoder
  // fails (a partly written file then stays for the caller to remove).
  // Exceptions from the data source pass through.
  bool WriteImage() override;
};
