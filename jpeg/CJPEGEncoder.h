#pragma once
// The baseline JPEG engine: one object encodes one image, pulling its pixels
// from the data source one MCU row at a time.

#include <boost/shared_ptr.hpp>
#include <cstdint>

#include "host/GriddedDataSource.h"
#include "host/ProgressReporting.h"
#include "jpeg/CBitStreamOutput.h"
#include "jpeg/CJPEGColorComponent.h"
#include "jpeg/CJPEGEncoderHuffmanState.h"
#include "jpeg/CJPEGEncoderHuffmanTable.h"
#include "jpeg/CJPEGEncoderQuantTable.h"
#include "jpeg/CMemoryBuffer.h"
#include "jpeg/JpegCodes.h"
#include "jpeg/kernels/JpegKernels.h"
#include "uic/BaseStream.h"

class CJPEGEncoder {
 public:
  // Every operation returns a JpegStatus.
  CJPEGEncoder();
  CJPEGEncoder(const CJPEGEncoder&) = delete;
  CJPEGEncoder& operator=(const CJPEGEncoder&) = delete;
  virtual ~CJPEGEncoder();

  // Set-up, in the order the front end calls it.
  int AttachDataSource(const boost::shared_ptr<tgrid::GriddedDataSource>& source);
  int AttachOutput(UIC::BaseStreamOutput* stream);
  int DescribeSource(const void* data, int lineStep, int width, int height, int channels, int sourceColour,
                     int sourceSampling, int precision);
  // Checks the source and the parameters (-3 for anything but the baseline
  // configurations the engine implements, or a size JPEG cannot carry), fixes
  // the MCU geometry and builds the tables.
  int ConfigureEncoding(int mode, int jpegColour, int sampling, int restartInterval, int optimiseHuffman,
                        int quality, int spare);
  int AttachProgressMeter(const boost::shared_ptr<ProgressReporting::ProgressMeter>& meter);
  // PrepareBuffers, then SOI to the last DHT, flushed to the stream.
  int EmitHeader();
  // The scan, then EOI, flushed to the stream.
  int EmitScan();

  // Steps of the above.
  int PrepareBuffers();
  void Reset();
  int WriteSOI();
  int WriteAPP0();
  int WriteDQT(const CJPEGEncoderQuantTable& table);
  int WriteSOF0();
  int WriteDHT(const CJPEGEncoderHuffmanTable& table);
  int WriteSOS();
  int WriteEOI();
  int EncodeScanFromSource();
  // One strip (MCU row mcuRow) from strip into the ccBuffers.
  int ConvertStripColours(int mcuRow, int thread);
  // Edge padding of the ccBuffers and downsampling into the ssBuffers.
  int SubsampleStrip(int mcuRow, int thread);
  // Level shift, DCT and quantisation of one MCU row into out.
  int TransformStrip(int16_t* out, int thread);
  // Huffman coding of one MCU row into the bit stream.
  int EntropyCodeStrip(const int16_t* blocks);

  // Source description.
  const void* sourceData = nullptr;  // never read: the pixels come from dataSource
  int32_t width = 0;
  int32_t height = 0;
  int32_t lineStep = 0;
  int32_t precision = 0;
  int32_t channels = 0;
  int32_t sourceColour = 0;
  int32_t sourceSampling = 4;

  CBitStreamOutput bitStream;

  // Encoding parameters.
  int32_t componentCount = 0;
  int32_t sampling = 0;
  int32_t jpegColour = 0;
  int32_t quality = 100;
  int32_t restartInterval = 0;
  int32_t mode = JpegMode::Baseline;

  // Geometry.
  int32_t mcusPerRow = 0;
  int32_t mcuRows = 0;
  int32_t mcuWidth = 0;
  int32_t mcuHeight = 0;
  int32_t paddedWidth = 0;
  int32_t stripRows = 0;
  int32_t xPadding = 0;
  int32_t yPadding = 0;

  int32_t optimiseHuffman = 0;
  // Quantised blocks of one MCU row, 64 int16 values each, in MCU order.
  CMemoryBuffer coefficients;
  int32_t threadCount = 1;
  int32_t blocksPerMcu = 0;

  // JFIF density of APP0.
  int32_t xDensity = 1;
  int32_t yDensity = 1;
  int32_t densityUnits = 0;

  boost::shared_ptr<ProgressReporting::ProgressMeter> progressMeter;
  boost::shared_ptr<tgrid::GriddedDataSource> dataSource;
  // Source pixels of the current strip, rows lineStep bytes apart: grey
  // samples, or interleaved R, G, B when set by a caller of
  // ConvertStripColours. The scan converts colour strips from the bands.
  const uint8_t* strip = nullptr;

  CJPEGColorComponent components[4];
  CJPEGEncoderQuantTable quantTables[4];
  CJPEGEncoderHuffmanTable dcTables[4];
  CJPEGEncoderHuffmanTable acTables[4];
  CJPEGEncoderHuffmanState huffmanState;

  // Taken once per image; every pixel kernel is called through it.
  const jpegk::KernelSet* kernels;

 private:
  int PutBytes(const uint8_t* bytes, int count);
  // Points strip at band 0 of one read block and planes at its first three
  // bands (colour).
  int TakeStrip(tpxm::IPixelBlock& block, const uint8_t* planes[3]);
  // ConvertStripColours for a colour strip read straight from the three band
  // buffers (width bytes per row), so that the bands are never interleaved.
  int ConvertStripPlanes(const uint8_t* const planes[3], int mcuRow);
  // ConvertStripColours for a grey strip in the scan: a strip that needs no
  // padding is transformed where it lies, without the copy into ccBuffer.
  int TakeGreyStrip(int mcuRow);
  // TransformStrip and EntropyCodeStrip a run of MCUs at a time, so that a
  // run's coefficients are coded while they are still in the cache; the same
  // coefficients, bytes and statuses. Reads components sampled 1×1 from their
  // ccBuffer, which holds the same samples as their ssBuffer after
  // SubsampleStrip, or a grey strip from greyInPlace.
  int EncodeStrip(int16_t* blocks, int thread);
  // The image rows in the strip of MCU row mcuRow.
  int StripRowCount(int mcuRow) const;
  // Codes count blocks through codeSome(done), which codes blocks from block
  // done on while more than kMaxCodedBlockBytes are free and returns how many,
  // making room in the bit stream whenever that many or fewer are free before
  // a block, as EntropyCodeStrip does.
  template <class CodeSome>
  int CodeRun(int count, CodeSome codeSome);
  // CodeRun for count consecutive blocks of component c.
  int CodeBlockRun(CJPEGColorComponent& c, const int16_t* blocks, int count);
  // CodeRun for count blocks of whole MCUs laid out as mcu, from the first
  // block of an MCU on.
  int CodeMcuRun(const jpegk::McuCoding& mcu, const int16_t* blocks, int count);
  // SubsampleStrip without copying the ccBuffer of a 1×1 component into its
  // ssBuffer, for EncodeStrip.
  int PadAndDownsampleStrip(int mcuRow, int thread, bool copyFullResolution);
  void ReportStripProgress(int mcuRow, double& lastReported);

  // The samples of a grey strip that EncodeStrip transforms in place of
  // ccBuffer (rows lineStep bytes apart), or null.
  const uint8_t* greyInPlace = nullptr;
};
