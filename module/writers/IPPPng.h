#pragma once
// The PNG image writer: writes the whole data source to a PNG file, the
// source's mask as alpha (one band: grey + alpha, three bands: RGB + alpha).

#include <boost/shared_ptr.hpp>

#include "writers/ExportApi.h"
#include "writers/IPPImage.h"

class EXPORTFORMATS_API IPPPng : public IPPImage {
 public:
  IPPPng(boost::shared_ptr<tgrid::GriddedDataSource>& source, const wchar_t* path,
         boost::shared_ptr<ProgressReporting::ProgressMeter> meter);
  IPPPng(const IPPPng& other);
  IPPPng& operator=(const IPPPng& other);
  ~IPPPng() override;

  // True when the PNG file has been written completely. Sources of other than
  // one or three bands are refused before the file is opened; a failed write
  // leaves the partial file for the caller to remove.
  bool WriteImage() override;
};
