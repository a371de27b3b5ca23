// The one scan of the image, pulled from the data source strip by strip.

#include <boost/pointer_cast.hpp>
#include <cmath>
#include <vector>

#include "host/Boundary.h"
#include "jpeg/CJPEGEncoder.h"

namespace {

// Clears the engine's strip pointers however the scan ends: they point into
// the pixel block the scan owns.
class StripRelease {
 public:
  explicit StripRelease(CJPEGEncoder& engine) : engine_(engine) {}
  StripRelease(const StripRelease&) = delete;
  StripRelease& operator=(const StripRelease&) = delete;
  ~StripRelease() { engine_.ReleaseStrip(); }

 private:
  // Not owned. The guard is a local of one of the engine's own methods, so the engine outlives it.
  CJPEGEncoder& engine_;
};

}  // namespace

// The integer division rounds down before the conversion: the third of 7 MCU rows gives 300 / 7 =
// 42. Steps below one percent are skipped, so even an image of thousands of MCU rows makes at most
// 100 reports.
void CJPEGEncoder::ReportStripProgress(int mcuRow, double& lastReported) {
  if (!progressMeter) return;
  const double percent = static_cast<double>(100 * static_cast<int64_t>(mcuRow + 1) / mcuRows);
  if (std::fabs(percent - lastReported) >= 1.0) {
    progressMeter->ReportProgress(percent);
    lastReported = percent;
  }
}

void CJPEGEncoder::ReleaseStrip() {
  strip = nullptr;
  greyInPlace = nullptr;
  for (const uint8_t*& plane : stripPlanes) plane = nullptr;
}

// Three channels need three bands; for other channel counts band 0 is enough. The pointers are
// borrowed from the block and hold only as long as it does.
JpegStatus CJPEGEncoder::TakeStrip(tpxm::IPixelBlock& block) {
  const std::vector<unsigned char*> bands = block.GetBandBuffers();
  const size_t needed = channels == 3 ? 3 : 1;
  if (bands.size() < needed) return JpegStatus::BadParameter;
  for (size_t b = 0; b < needed; ++b) {
    if (bands[b] == nullptr) return JpegStatus::BadParameter;
    stripPlanes[b] = bands[b];
  }
  strip = bands[0];
  return JpegStatus::Ok;
}

JpegStatus CJPEGEncoder::EncodeScanFromSource() {
  // EmitHeader supplies the buffer and the coder state, so a scan started without it ends here,
  // before a byte is written.
  if (componentCount == 0 || bitStream.buffer == nullptr || huffmanState.state == nullptr || !dataSource) {
    return JpegStatus::BadParameter;
  }
  // The DC predictors and the coder state start each scan at zero, as a decoder assumes. Values
  // left over from an earlier scan would falsify the first DC difference of each component.
  for (int i = 0; i < componentCount; ++i) components[i].lastDc = 0;
  jpegk::ResetHuffmanCoderState(huffmanState.state);
  JpegStatus status = WriteSOS();
  if (status != JpegStatus::Ok) return status;

  int pixelType = 0;
  dataSource->GetPixelType(pixelType, 0);
  const boost::shared_ptr<tpxm::IPixelBlock> block =
      dataSource->CreatePixelBlock(width, mcuHeight, pixelType);
  const boost::shared_ptr<tamsor::raster::Boundary> boundary = dataSource->GetBoundary();
  // The strip is read from the block's band buffers as width × mcuHeight samples.
  if (!block || !boundary || block->GetColumnCount() != width || block->GetRowCount() < mcuHeight) {
    return JpegStatus::BadParameter;
  }
  // Declared after block and so destroyed before it: on every return below, the strip pointers are
  // cleared while the pixels still exist.
  StripRelease release(*this);

  double lastReported = 0.0;
  long firstRow = 0;
  JpegStatus conversionStatus = JpegStatus::Ok;
  // The same memory serves each MCU row; TransformStrip fills it and EntropyCodeStrip uses it up
  // before the next pass.
  int16_t* blocks = reinterpret_cast<int16_t*>(coefficients.data);
  for (int i = 0; i < mcuRows; ++i) {
    ReportStripProgress(i, lastReported);
    const boost::shared_ptr<tamsor::raster::GridCRS> crs =
        boost::dynamic_pointer_cast<tamsor::raster::GridCRS>(boundary->GetCRS());
    // Both ends are inclusive, so with 16-row MCUs the second strip spans rows 16 to 31. The last
    // one may reach below the image: a height of 1000 gives 63 strips, ending at row 1007.
    const tamsor::raster::GridBoundary area(0, firstRow, width - 1, firstRow + mcuHeight - 1, crs);
    dataSource->ReadPixelBlock(0, area, *block);
    firstRow += mcuHeight;
    status = TakeStrip(*block);
    if (status != JpegStatus::Ok) return status;
    conversionStatus = ConvertStripColours(i, 0);
    // The order matters: the edge padding has to be in place before TransformStrip reads whole
    // blocks, and the coder needs the quantised result.
    status = SubsampleStrip(i, 0);
    if (status == JpegStatus::Ok) status = TransformStrip(blocks, 0);
    if (status == JpegStatus::Ok) status = EntropyCodeStrip(blocks);
    if (status != JpegStatus::Ok) return status;
  }
  if (conversionStatus != JpegStatus::Ok) return conversionStatus;

  // flushBits writes straight into the buffer without going through PutByte, so more than 256
  // bytes are kept free for it.
  status = bitStream.Flush(256);
  if (status != JpegStatus::Ok) return status;
  // Hands over the bits still held in the coder state, which do not reach the buffer by
  // themselves. position is passed by address, so WriteEOI carries on from wherever the kernel
  // leaves it.
  const int flushed =
      kernels->flushBits(bitStream.buffer, bitStream.capacity, &bitStream.position, huffmanState.state);
  return flushed < 0 ? JpegStatus::IppError : JpegStatus::Ok;
}
