/*
 * Forwards encoding operations to a CJPEGEncoder that Open creates, turning its JpegStatus results
 * into the interface's 0 or -1. Before Open, the forwarding calls fail with BadParameter. Failures
 * pass through Result, which keeps the latest one for FailureMessage, and image descriptions are
 * checked and translated before the engine sees them.
 */
#include "jpeg/JPEGEncoder.h"

#include "jpeg/CJPEGEncoder.h"

namespace UIC {

namespace {

const EncoderVersion kVersion = {0, 0, 1, 0, "Intel(R) UIC JPEG Encoder", "v0.0.1.0 alpha", "not recorded"};

// The interface's colour codes in the engine's terms; 0 for those it has no conversion for.
int SourceColour(int colour) {
  switch (colour) {
    case ColourGrey:
      return JpegColour::Gray;
    case ColourRGB:
      return JpegColour::Rgb;
    default:
      return 0;
  }
}

}  // namespace

JPEGEncoder::~JPEGEncoder() { delete engine; }

// Success leaves lastFailure_ untouched, so a failure's message survives later calls that succeed,
// until another failure replaces it.
int JPEGEncoder::Result(JpegStatus status) {
  if (status == JpegStatus::Ok) return 0;
  lastFailure_ = status;
  return -1;
}

const char* JPEGEncoder::FailureMessage() const {
  return lastFailure_ == JpegStatus::Ok ? "" : JpegStatusMessage(lastFailure_);
}

// A second call keeps the existing engine along with whatever has been set on it.
int JPEGEncoder::Open() {
  if (engine == nullptr) engine = new CJPEGEncoder();
  return 0;
}

// The engine outlives this call; only the destructor deletes it.
int JPEGEncoder::Release() { return 0; }

const EncoderVersion* JPEGEncoder::VersionInfo() const { return &kVersion; }

// The requested count is ignored and the answer is the count in use, 1.
int JPEGEncoder::SetThreadCount(int) { return ThreadCount(); }

int JPEGEncoder::ThreadCount() const { return 1; }

int JPEGEncoder::DetachOutput() { return 0; }

int JPEGEncoder::AttachOutput(BaseStreamOutput* stream) {
  if (engine == nullptr) return Result(JpegStatus::BadParameter);
  engine->AttachOutput(stream);
  return 0;
}

int JPEGEncoder::DescribeImage(const ImageDescription& image) {
  // The empty check must come first, since channelFormat[0] is read below for the sample type and
  // the precision.
  if (engine == nullptr || image.channelFormat.empty()) return Result(JpegStatus::BadParameter);
  // Interleaved 8-bit samples at full resolution are all the engine takes.
  if (image.channelFormat[0].sampleType != SampleU8 || image.order != OrderPixel)
    return Result(JpegStatus::BadParameter);
  // One channel with a nonzero sampling is enough to refuse the whole image.
  for (const ChannelFormat& format : image.channelFormat) {
    if (format.sampling != 0) return Result(JpegStatus::BadParameter);
  }
  // The description holds the precision as one less than the bit count: 7 becomes 8 here.
  const int precision = image.channelFormat[0].precision + 1;
  return Result(engine->DescribeSource(image.data, image.lineStep, image.rect.width, image.rect.height,
                                       image.channels, SourceColour(image.colour), JpegSampling::Sampling444,
                                       precision));
}

int JPEGEncoder::EmitHeader() {
  return engine == nullptr ? Result(JpegStatus::BadParameter) : Result(engine->EmitHeader());
}

int JPEGEncoder::EmitData() {
  return engine == nullptr ? Result(JpegStatus::BadParameter) : Result(engine->EmitScan());
}

int JPEGEncoder::AttachDataSource(const boost::shared_ptr<tgrid::GriddedDataSource>& source) {
  return engine == nullptr ? Result(JpegStatus::BadParameter) : Result(engine->AttachDataSource(source));
}

int JPEGEncoder::SetParams(int mode, int jpegColour, int sampling, int restartInterval, int optimiseHuffman,
                           int quality) {
  if (engine == nullptr) return Result(JpegStatus::BadParameter);
  return Result(
      engine->ConfigureEncoding(mode, jpegColour, sampling, restartInterval, optimiseHuffman, quality, 0));
}

int JPEGEncoder::AttachProgressMeter(boost::shared_ptr<ProgressReporting::ProgressMeter> meter) {
  return engine == nullptr ? Result(JpegStatus::BadParameter) : Result(engine->AttachProgressMeter(meter));
}

}  // namespace UIC
