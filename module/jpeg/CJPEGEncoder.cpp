/*
 * Sets the engine up for one image and runs it in two halves, the header and the scan.
 * DescribeSource stores the shape of the source, ConfigureEncoding checks it and derives geometry
 * and tables from it, and EmitHeader sizes the buffers by that geometry before it writes the first
 * marker. EmitScan then relies on the buffers, tables and coder state that EmitHeader left behind.
 * A componentCount of 0 marks an engine that has not been configured, or has been Reset.
 */
#include "jpeg/CJPEGEncoder.h"

#include "jpeg/JpegBaseTables.h"

namespace {

// RGB has three components as well, but they all use the first tables, so the second set is built
// for YCbCr alone.
bool HasChromaTables(int componentCount, int jpegColour) {
  return componentCount > 1 && jpegColour == JpegColour::YCbCr;
}

}  // namespace

CJPEGEncoder::CJPEGEncoder() : kernels(&jpegk::SelectKernels()) {}

// Reset does not touch bitStream; its buffer goes with its own destructor, which runs after this
// body.
CJPEGEncoder::~CJPEGEncoder() { Reset(); }

JpegStatus CJPEGEncoder::AttachDataSource(const boost::shared_ptr<tgrid::GriddedDataSource>& source) {
  dataSource = source;
  return JpegStatus::Ok;
}

// This also drops the bit stream's buffer; PrepareBuffers allocates the next one.
JpegStatus CJPEGEncoder::AttachOutput(UIC::BaseStreamOutput* stream) { return bitStream.Attach(stream); }

// Stores the values unchecked. ConfigureEncoding tests them and computes the geometry from them,
// so this call has to come first.
JpegStatus CJPEGEncoder::DescribeSource(const void* data, int rowStep, int imageWidth, int imageHeight,
                                        int channelCount, int colourCode, int samplingCode,
                                        int bitsPerSample) {
  sourceData = data;
  lineStep = rowStep;
  width = imageWidth;
  height = imageHeight;
  channels = channelCount;
  sourceColour = colourCode;
  sourceSampling = samplingCode;
  precision = bitsPerSample;
  return JpegStatus::Ok;
}

JpegStatus CJPEGEncoder::AttachProgressMeter(
    const boost::shared_ptr<ProgressReporting::ProgressMeter>& meter) {
  progressMeter = meter;
  return JpegStatus::Ok;
}

JpegStatus CJPEGEncoder::ConfigureEncoding(int modeCode, int colourCode, int samplingCode, int restartMcus,
                                           int optimiseTables, int qualityFactor, int) {
  // Only baseline coding with the Annex K tables, no restarts, is implemented.
  if (modeCode != JpegMode::Baseline || restartMcus != 0 || optimiseTables != 0) {
    return JpegStatus::BadParameter;
  }
  if (samplingCode != JpegSampling::Sampling444 && samplingCode != JpegSampling::Sampling420) {
    return JpegStatus::BadParameter;
  }
  if (colourCode != JpegColour::Gray && colourCode != JpegColour::Rgb && colourCode != JpegColour::YCbCr) {
    return JpegStatus::BadParameter;
  }
  // The strip is read as 8-bit samples, rows lineStep bytes apart, from
  // buffers of width × channels bytes per row; a source that does not fit that
  // would be read out of bounds.
  if (width < 1 || width > kJpegMaxDimension || height < 1 || height > kJpegMaxDimension || precision != 8) {
    return JpegStatus::BadParameter;
  }
  // Rows must be packed without a gap: 1000 pixels of 3 channels need a lineStep of exactly 3000.
  // The product is formed in 64 bits, so a huge channel count cannot overflow it and match by
  // accident.
  if ((sourceColour == JpegColour::Gray && channels != 1) ||
      (sourceColour == JpegColour::Rgb && channels != 3) || channels < 1 ||
      static_cast<int64_t>(lineStep) != static_cast<int64_t>(width) * channels) {
    return JpegStatus::BadParameter;
  }

  // No member has been changed up to here, so a rejected call leaves the former configuration as
  // it was.
  mode = modeCode;
  quality = qualityFactor;
  optimiseHuffman = optimiseTables;
  restartInterval = restartMcus;
  sampling = samplingCode;
  jpegColour = colourCode;

  mcuWidth = sampling != JpegSampling::Sampling444 ? 16 : 8;
  mcuHeight = sampling == JpegSampling::Sampling420 ? 16 : 8;
  // Both divisions round up, so a partly filled MCU at the right or bottom edge counts as a whole
  // one: a width of 1000 with 16-pixel MCUs gives 1015 / 16 = 63.
  mcusPerRow = (width + mcuWidth - 1) / mcuWidth;
  mcuRows = (height + mcuHeight - 1) / mcuHeight;
  componentCount = jpegColour == JpegColour::Gray ? 1 : 3;

  const bool chroma = HasChromaTables(componentCount, jpegColour);
  JpegStatus status = quantTables[0].InitFromBase(0, jpegk::kLuminanceQuant, quality);
  if (status == JpegStatus::Ok && chroma) {
    status = quantTables[1].InitFromBase(1, jpegk::kChrominanceQuant, quality);
  }
  // AllocateSpec has to precede InitFromLists, which returns IppError without a coder table. After
  // the first failure the remaining steps are skipped and that status is returned below.
  if (status == JpegStatus::Ok) status = dcTables[0].AllocateSpec();
  if (status == JpegStatus::Ok) status = acTables[0].AllocateSpec();
  if (status == JpegStatus::Ok) {
    status = dcTables[0].InitFromLists(0, 0, jpegk::kDcLuminance.bits, jpegk::kDcLuminance.values);
  }
  if (status == JpegStatus::Ok) {
    status = acTables[0].InitFromLists(0, 1, jpegk::kAcLuminance.bits, jpegk::kAcLuminance.values);
  }
  if (chroma) {
    if (status == JpegStatus::Ok) status = dcTables[1].AllocateSpec();
    if (status == JpegStatus::Ok) status = acTables[1].AllocateSpec();
    if (status == JpegStatus::Ok) {
      status = dcTables[1].InitFromLists(1, 0, jpegk::kDcChrominance.bits, jpegk::kDcChrominance.values);
    }
    if (status == JpegStatus::Ok) {
      status = acTables[1].InitFromLists(1, 1, jpegk::kAcChrominance.bits, jpegk::kAcChrominance.values);
    }
  }
  if (status != JpegStatus::Ok) return status;

  for (int i = 0; i < componentCount; ++i) {
    // Cb and Cr share table 1; grey and RGB components stay on table 0, the only one built for
    // them. WriteSOF0 and WriteSOS put these selectors into the stream.
    const int table = jpegColour == JpegColour::YCbCr && i > 0 ? 1 : 0;
    components[i].quantSelector = table;
    components[i].dcSelector = table;
    components[i].acSelector = table;
  }
  return JpegStatus::Ok;
}

// Turns the geometry into buffers, so ConfigureEncoding must have succeeded. For a YCbCr image
// 1000 pixels wide in 4:2:0, paddedWidth is 63 * 16 = 1008 and xPadding 8; each ccBuffer gets 1008
// * 16 = 16128 bytes and each chroma ssBuffer 504 * 8 = 4032.
JpegStatus CJPEGEncoder::PrepareBuffers() {
  threadCount = 1;
  paddedWidth = mcusPerRow * mcuWidth;
  stripRows = mcuHeight;
  xPadding = paddedWidth - width;
  yPadding = mcuRows * mcuHeight - height;
  blocksPerMcu = 0;
  // ConfigureEncoding bounds width and height by 65535, so every size below
  // stays far inside int32.
  for (int i = 0; i < componentCount; ++i) {
    CJPEGColorComponent& c = components[i];
    c.id = c.index = i;
    // With three components, 4:2:0 gives 2 * 2 blocks for the first and one for each of the
    // others, 6 per MCU; 4:4:4 gives 3.
    c.hSampling = sampling == JpegSampling::Sampling444 ? 1 : (i == 0 ? 2 : 1);
    c.vSampling = i == 0 && sampling == JpegSampling::Sampling420 ? 2 : 1;
    // These factors run opposite to H and V: a 4:2:0 chroma sample has H = V = 1 but covers 2 * 2
    // pixels, while a luminance sample covers one.
    c.hFactor = sampling == JpegSampling::Sampling444 || i == 0 ? 1 : 2;
    c.vFactor = i != 0 && sampling == JpegSampling::Sampling420 ? 2 : 1;
    c.blocksInMcu = c.hSampling * c.vSampling;
    blocksPerMcu += c.blocksInMcu;
    c.ccRows = mcuHeight;
    c.ccStep = paddedWidth;
    c.ssRows = c.ccRows / c.vFactor;
    c.ssStep = c.ccStep / c.hFactor;
    c.ccSize = c.ccStep * c.ccRows;
    JpegStatus status = c.ccBuffer.Allocate(static_cast<size_t>(c.ccSize) * threadCount);
    if (status != JpegStatus::Ok) return status;
    c.ssSize = c.ssStep * c.ssRows;
    status = c.ssBuffer.Allocate(static_cast<size_t>(c.ssSize) * threadCount);
    if (status != JpegStatus::Ok) return status;
  }
  if (coefficients.data == nullptr) {
    // A block is 64 int16 values, 128 bytes, so 63 MCUs of 6 blocks need 63 * 6 * 128 = 48384
    // bytes.
    const JpegStatus status =
        coefficients.Allocate(static_cast<size_t>(mcusPerRow) * blocksPerMcu * threadCount * 128);
    if (status != JpegStatus::Ok) return status;
  }
  // Allocate also sets position and written to 0, so the byte count starts with SOI.
  const JpegStatus status = bitStream.Allocate(4096);
  if (status != JpegStatus::Ok) return status;
  return huffmanState.AllocateState();
}

// Brings the source description and the encoding parameters back to their initial values. The
// output stream, the data source, the progress meter and the quantisation tables stay as they are.
void CJPEGEncoder::Reset() {
  for (int i = 0; i < 4; ++i) {
    dcTables[i].Clear();
    acTables[i].Clear();
  }
  coefficients.Free();
  // This loop needs the old componentCount, so it has to run before the count is set to 0 below.
  for (int i = 0; i < componentCount; ++i) {
    components[i].ccBuffer.Free();
    components[i].ssBuffer.Free();
  }
  sourceData = nullptr;
  width = height = lineStep = precision = channels = sourceColour = 0;
  sourceSampling = 4;
  componentCount = 0;
  sampling = 0;
  jpegColour = 0;
  quality = 100;
  mode = JpegMode::Baseline;
  mcusPerRow = mcuRows = mcuWidth = mcuHeight = 0;
  paddedWidth = stripRows = xPadding = yPadding = 0;
  optimiseHuffman = 0;
  restartInterval = 0;
  huffmanState.Free();
}

JpegStatus CJPEGEncoder::EmitHeader() {
  if (componentCount == 0) return JpegStatus::BadParameter;
  JpegStatus status = PrepareBuffers();
  if (status == JpegStatus::Ok) status = WriteSOI();
  // JFIF covers grey and YCbCr images only, so an RGB stream goes without APP0.
  if (status == JpegStatus::Ok && (jpegColour == JpegColour::Gray || jpegColour == JpegColour::YCbCr)) {
    status = WriteAPP0();
  }
  // The same condition as in ConfigureEncoding: the second tables are built for YCbCr alone, and
  // for other colours they must not reach the stream.
  const bool chroma = componentCount != 1 && jpegColour == JpegColour::YCbCr;
  if (status == JpegStatus::Ok) status = WriteDQT(quantTables[0]);
  if (status == JpegStatus::Ok && chroma) status = WriteDQT(quantTables[1]);
  if (status == JpegStatus::Ok) status = WriteSOF0();
  if (status == JpegStatus::Ok) status = WriteDHT(dcTables[0]);
  if (status == JpegStatus::Ok) status = WriteDHT(acTables[0]);
  if (status == JpegStatus::Ok && chroma) status = WriteDHT(dcTables[1]);
  if (status == JpegStatus::Ok && chroma) status = WriteDHT(acTables[1]);
  if (status == JpegStatus::Ok) status = bitStream.Flush(0);
  return status;
}

// Needs a successful EmitHeader. EncodeScanFromSource has already moved the coder's leftover bits
// into the buffer when EOI is added, so the marker follows the last coded byte; a failed scan gets
// no EOI.
JpegStatus CJPEGEncoder::EmitScan() {
  JpegStatus status = EncodeScanFromSource();
  if (status == JpegStatus::Ok) status = WriteEOI();
  if (status == JpegStatus::Ok) status = bitStream.Flush(0);
  return status;
}
