#include "writers/IPPJpeg.h"

#include <cstdint>
#include <limits>

#include "jpeg/JPEGEncoder.h"
#include "jpeg/JpegCodes.h"
#include "uic/ImageDescription.h"
#include "writers/CStdFileOutput.h"
#include "writers/ModuleLog.h"

IPPJpeg::IPPJpeg(boost::shared_ptr<tgrid::GriddedDataSource>& dataSource, const wchar_t* outputPath,
                 int jpegQuality, boost::shared_ptr<ProgressReporting::ProgressMeter> meter)
    : IPPImage(dataSource, outputPath, jpegQuality, meter) {}

IPPJpeg::IPPJpeg(const IPPJpeg& other) = default;
IPPJpeg& IPPJpeg::operator=(const IPPJpeg& other) = default;
IPPJpeg::~IPPJpeg() = default;

bool IPPJpeg::WriteImage() {
  // The geometry is read from the source, so an empty one is refused first.
  if (!source || path == nullptr) return false;
  const ImageGeometry geometry = ReadGeometry();
  const bool grey = geometry.bands == 1;
  const int64_t lineStep = static_cast<int64_t>(geometry.width) * geometry.bands;

  // Destroyed in reverse order: the stream (closing the file) first.
  UIC::JPEGEncoder encoder;
  UIC::ImageDescription description;
  encoder.Open();
  CStdFileOutput stream;
  if (stream.Open(path) != UIC::BaseStream::StreamOk) return false;

  if (encoder.AttachDataSource(source) != 0 || encoder.AttachOutput(&stream) != 0) return false;

  // A line step beyond int32 belongs to an image the engine refuses anyway.
  if (lineStep > std::numeric_limits<int32_t>::max()) return false;
  description.rect.x = 0;
  description.rect.y = 0;
  description.rect.width = geometry.width;
  description.rect.height = geometry.height;
  description.channels = geometry.bands;
  description.sampling = 0;
  description.order = UIC::OrderPixel;
  description.pixelSize = geometry.bands;
  description.lineStep = static_cast<int>(lineStep);
  description.data = nullptr;
  description.colour = grey ? UIC::ColourGrey : UIC::ColourRGB;
  description.channelFormat.assign(geometry.bands > 0 ? geometry.bands : 0, UIC::ChannelFormat());
  const int colour = grey ? JpegColour::Gray : JpegColour::YCbCr;
  const int sampling = grey ? JpegSampling::Sampling444 : JpegSampling::Sampling420;
  if (encoder.DescribeImage(description) != 0 ||
      encoder.SetParams(JpegMode::Baseline, colour, sampling, 0, 0, quality) != 0 ||
      (progressMeter && encoder.AttachProgressMeter(progressMeter) != 0) || encoder.EmitHeader() != 0 ||
      encoder.EmitData() != 0) {
    LogWriteFailure(L"JPEG", path, encoder.FailureMessage());
    return false;
  }
  // Closing flushes the last buffered bytes: a full disk shows up here.
  if (stream.Close() != UIC::BaseStream::StreamOk) {
    LogWriteFailure(L"JPEG", path, "the last bytes could not be written");
    return false;
  }
  return true;
}
