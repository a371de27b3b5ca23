#pragma once
// Everything the PNG encoder knows about the one image it is writing.

#include <png.h>

#include <boost/shared_ptr.hpp>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "host/GriddedDataSource.h"
#include "uic/BaseStream.h"

namespace UIC {

class CPNGEncoderState {
 public:
  CPNGEncoderState() = default;
  CPNGEncoderState(const CPNGEncoderState&) = delete;
  CPNGEncoderState& operator=(const CPNGEncoderState&) = delete;
  // Releases libpng structures that a header left behind when no data followed.
  ~CPNGEncoderState();

  // Destroys the libpng write and info structures, when they exist.
  void DestroyPng();

  BaseStreamOutput* stream = nullptr;  // borrowed
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::unique_ptr<unsigned char[]> rowBuffer;  // one output row while EmitData runs
  // The row written before, unfiltered, while the filter is chosen per row.
  std::unique_ptr<unsigned char[]> previousRow;
  // The filters libpng would try on every row (PNG_FILTER_* bits) when
  // there is a choice to make, else 0: libpng filters with its one filter.
  int rowFilterChoice = 0;
  size_t rowBytes = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  int32_t bitDepth = 0;
  int32_t colourType = 0;
  int32_t channels = 0;
  uint8_t filterSub = 0;
  uint8_t filterUp = 0;
  uint8_t filterAverage = 0;
  uint8_t filterPaeth = 0;
  uint8_t filterAll = 0;
  boost::shared_ptr<tgrid::GriddedDataSource> dataSource;
  uint32_t rowsWritten = 0;  // rows handed to libpng so far
};

}  // namespace UIC
