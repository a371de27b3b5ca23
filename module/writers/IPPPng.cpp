/*
 * Writes a source of one or three bands as a PNG whose extra channel is alpha. WriteImage first
 * refuses what it cannot describe, then opens the file, attaches source and stream to the encoder,
 * and has it emit header and data. The description passed on holds only the layout; the pixels
 * come from the attached source. Failures from DescribeImage onwards are logged, while earlier
 * refusals just return false.
 */
#include "writers/IPPPng.h"

#include <climits>
#include <cstdint>

#include "png/PNGEncoder.h"
#include "uic/ImageDescription.h"
#include "writers/CStdFileOutput.h"
#include "writers/ModuleLog.h"

namespace {

// The colour code of the encoder interface for a channel count.
int ColourForChannels(int channels) {
  // WriteImage asks only for 2 or 4 channels, as the mask is counted in.
  switch (channels) {
    case 1:
      return UIC::ColourGrey;
    case 2:
      return UIC::ColourGreyAlpha;
    case 3:
      return UIC::ColourRGB;
    case 4:
      return UIC::ColourRGBA;
    default:
      return UIC::ColourUnknown;
  }
}

UIC::ImageDescription DescribeInterleaved(int32_t width, int32_t height, int channels, int32_t lineStep) {
  UIC::ImageDescription image;
  image.rect.x = 0;
  image.rect.y = 0;
  image.rect.width = width;
  image.rect.height = height;
  image.channels = channels;
  image.colour = ColourForChannels(channels);
  image.channelFormat.assign(static_cast<size_t>(channels), UIC::ChannelFormat());
  for (UIC::ChannelFormat& format : image.channelFormat) {
    format.sampleType = UIC::SampleU8;
    format.minValue = 0;
    format.maxValue = 255;
    format.precision = 7;
    format.sampling = 0;
  }
  image.sampling = 0;
  image.order = UIC::OrderPixel;
  image.pixelSize = channels;
  image.lineStep = lineStep;
  // No buffer is handed over, because the encoder has the data source attached.
  image.data = nullptr;
  return image;
}

}  // namespace

IPPPng::IPPPng(boost::shared_ptr<tgrid::GriddedDataSource>& dataSource, const wchar_t* outputPath,
               boost::shared_ptr<ProgressReporting::ProgressMeter> meter)
    : IPPImage(dataSource, outputPath, meter) {}

IPPPng::IPPPng(const IPPPng& other) = default;
IPPPng& IPPPng::operator=(const IPPPng& other) = default;
IPPPng::~IPPPng() = default;

bool IPPPng::WriteImage() {
  // The geometry comes from the source, so there is nothing to write without one.
  if (!source) return false;
  const ImageGeometry geometry = ReadGeometry();
  // The encoder interleaves one or three bands with the mask; nothing else.
  if (geometry.bands != 1 && geometry.bands != 3) return false;
  // One band gives 2 channels and three bands give 4, the last being the mask.
  const int channels = geometry.bands + 1;
  // Checked by division so that the product below cannot overflow: with 4 channels the widest
  // image accepted is 536870911 pixels, a line step of 2147483644.
  if (geometry.width > INT32_MAX / channels) return false;
  const int32_t lineStep = geometry.width * channels;

  UIC::PNGEncoder encoder;
  encoder.Open();
  // Declared after the encoder, so it is destroyed and its file closed first on every return path.
  CStdFileOutput output;
  if (output.Open(path) != UIC::BaseStream::StreamOk) return false;
  if (encoder.AttachDataSource(source) != 0 || encoder.AttachOutput(&output) != 0) return false;
  const UIC::ImageDescription image =
      DescribeInterleaved(geometry.width, geometry.height, channels, lineStep);
  // The || chain stops at the first step that fails, so the message logged is read before any
  // later step runs.
  if (encoder.DescribeImage(image) != 0 || encoder.EmitHeader() != 0 || encoder.EmitData() != 0) {
    LogWriteFailure(L"PNG", path, encoder.FailureMessage());
    return false;
  }
  // Closing flushes the last buffered bytes: a full disk shows up here.
  if (output.Close() != UIC::BaseStream::StreamOk) {
    LogWriteFailure(L"PNG", path, "the last bytes could not be written");
    return false;
  }
  return true;
}
