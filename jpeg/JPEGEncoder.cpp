/*
 * Adapts the UIC encoder interface to a CJPEGEncoder that it owns: calls are checked, translated
 * into the engine's codes and passed on. Open creates the engine and has to come first, since the
 * calls that need the engine return -1 without it. Engine statuses are reduced to 0 or -1 on the
 * way back.
 */
#include "jpeg/JPEGEncoder.h"

#include "jpeg/CJPEGEncoder.h"

namespace UIC {

namespace {

const EncoderVersion kVersion = {0, 0, 1, 0, "Intel(R) UIC JPEG Encoder", "v0.0.1.0 alpha", "not recorded"};

// Callers cannot tell one failure from another: ShortWrite and BadParameter both become -1.
int Result(int status) { return status == JpegStatus::Ok ? 0 : -1; }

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

int JPEGEncoder::Open() {
  // Opening again keeps the existing engine, along with whatever has been set on it.
  if (engine == nullptr) engine = new CJPEGEncoder();
  return 0;
}

// The engine outlives this call; only the destructor deletes it.
int JPEGEncoder::Release() { return 0; }

const EncoderVersion* JPEGEncoder::VersionInfo() const { return &kVersion; }

// The requested count is ignored, and the return value tells the caller that one thread is used.
int JPEGEncoder::SetThreadCount(int) { return ThreadCount(); }

int JPEGEncoder::ThreadCount() const { return 1; }

int JPEGEncoder::DetachOutput() { return 0; }

int JPEGEncoder::AttachOutput(BaseStreamOutput* stream) {
  if (engine == nullptr) return -1;
  engine->AttachOutput(stream);
  return 0;
}

int JPEGEncoder::DescribeImage(const ImageDescription& image) {
  // The empty test must come first, because element 0 is read below.
  if (engine == nullptr || image.channelFormat.empty()) return -1;
  // Interleaved 8-bit samples at full resolution are all the engine takes.
  if (image.channelFormat[0].sampleType != SampleU8 || image.order != OrderPixel) return -1;
  for (const ChannelFormat& format : image.channelFormat) {
    // One subsampled channel is enough to refuse the image, which is why Sampling444 can be passed
    // as a constant below.
    if (format.sampling != 0) return -1;
  }
  // The interface's precision is one less than the engine's: 7 here becomes 8.
  const int precision = image.channelFormat[0].precision + 1;
  return Result(engine->DescribeSource(image.data, image.lineStep, image.rect.width, image.rect.height,
                                       image.channels, SourceColour(image.colour), JpegSampling::Sampling444,
                                       precision));
}

int JPEGEncoder::EmitHeader() { return engine == nullptr ? -1 : Result(engine->EmitHeader()); }

int JPEGEncoder::EmitData() { return engine == nullptr ? -1 : Result(engine->EmitScan()); }

int JPEGEncoder::AttachDataSource(const boost::shared_ptr<tgrid::GriddedDataSource>& source) {
  return engine == nullptr ? -1 : Result(engine->AttachDataSource(source));
}

int JPEGEncoder::SetParams(int mode, int jpegColour, int sampling, int restartInterval, int optimiseHuffman,
                           int quality) {
  if (engine == nullptr) return -1;
  return Result(
      engine->ConfigureEncoding(mode, jpegColour, sampling, restartInterval, optimiseHuffman, quality, 0));
}

int JPEGEncoder::AttachProgressMeter(boost::shared_ptr<ProgressReporting::ProgressMeter> meter) {
  return engine == nullptr ? -1 : Result(engine->AttachProgressMeter(meter));
}

}  // namespace UIC
