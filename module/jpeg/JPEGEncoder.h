#pragma once
// The JPEG encoder front end: the UIC image-encoder interface over the engine.

#include <boost/shared_ptr.hpp>

#include "host/GriddedDataSource.h"
#include "host/ProgressReporting.h"
#include "jpeg/JpegCodes.h"
#include "uic/BaseImageEncoder.h"

class CJPEGEncoder;

namespace UIC {

class JPEGEncoder : public BaseImageEncoder {
 public:
  JPEGEncoder() = default;
  JPEGEncoder(const JPEGEncoder&) = delete;
  JPEGEncoder& operator=(const JPEGEncoder&) = delete;
  ~JPEGEncoder() override;

  // Every operation returns 0, or -1 when the engine reported any failure.
  int Open() override;
  int Release() override;
  const EncoderVersion* VersionInfo() const override;
  int SetThreadCount(int count) override;
  int ThreadCount() const override;
  int DetachOutput() override;
  int AttachOutput(BaseStreamOutput* stream) override;
  int DescribeImage(const ImageDescription& image) override;
  int EmitHeader() override;
  int EmitData() override;

  int AttachDataSource(const boost::shared_ptr<tgrid::GriddedDataSource>& source);
  int SetParams(int mode, int jpegColour, int sampling, int restartInterval, int optimiseHuffman,
                int quality);
  int AttachProgressMeter(boost::shared_ptr<ProgressReporting::ProgressMeter> meter);

  // The engine, null until Open.
  CJPEGEncoder* Engine() const { return engine; }
  // Why the last failing operation failed; empty when none has.
  const char* FailureMessage() const;

 private:
  // 0 for Ok; -1, remembering status, otherwise.
  int Result(JpegStatus status);

  CJPEGEncoder* engine = nullptr;
  JpegStatus lastFailure_ = JpegStatus::Ok;
};

}  // namespace UIC
