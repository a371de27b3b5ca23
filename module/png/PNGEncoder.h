#pragma once
// The streaming PNG encoder: pulls a host raster strip by strip and writes it
// through libpng as 8-bit grey or RGB with the raster's mask as alpha.

#include <boost/shared_ptr.hpp>
#include <memory>
#include <string>

#include "host/GriddedDataSource.h"
#include "png/CPNGEncoderState.h"
#include "uic/BaseImageEncoder.h"

namespace UIC {

class PNGEncoder : public BaseImageEncoder {
 public:
  PNGEncoder();
  PNGEncoder(const PNGEncoder&) = delete;
  PNGEncoder& operator=(const PNGEncoder&) = delete;
  ~PNGEncoder() override;

  int Open() override;
  int Release() override;
  const EncoderVersion* VersionInfo() const override;
  int SetThreadCount(int count) override;
  int ThreadCount() const override;

  int DetachOutput() override;
  int AttachOutput(BaseStreamOutput* stream) override;
  // Takes size, bit depth, colour type and channel count; −1 for a layout
  // this encoder cannot write.
  int DescribeImage(const ImageDescription& image) override;
  // Sets libpng up and writes the signature and IHDR.
  int EmitHeader() override;
  // Pulls every row from the data source, writes it and ends the stream.
  int EmitData() override;

  // Five flags in order: sub, up, average, Paeth, all.
  virtual int SelectFilters(const unsigned char* selections);
  virtual int AttachDataSource(const boost::shared_ptr<tgrid::GriddedDataSource>& source);

  // The state of the image being written; null before Open.
  CPNGEncoderState* State() { return state_.get(); }
  const CPNGEncoderState* State() const { return state_.get(); }
  // Why the last failing operation failed; empty when none has.
  const std::string& FailureMessage() const { return failure_; }

 private:
  // -1, remembering why.
  int Fail(const std::string& reason);

  std::unique_ptr<CPNGEncoderState> state_;
  std::string failure_;
};

}  // namespace UIC
