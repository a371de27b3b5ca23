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
  JpegStatus AttachDataSource(const boost::shared_ptr<tgrid::GriddedDataSource>& source);
  JpegStatus AttachOutput(UIC::BaseStreamOutput* stream);
  JpegStatus DescribeSource(const void* data, int rowStep, int imageWidth, int imageHeight, int channelCount,
                            int colourCode, int samplingCode, int bitsPerSample);
  // Checks the source and the parameters (BadParameter for anything but the baseline
  // configurations the engine implements, or a size JPEG cannot carry), fixes
  // the MCU geometry and builds the tables.
  JpegStatus ConfigureEncoding(int modeCode, int colourCode, int samplingCode, int restartMcus,
                               int optimiseTables, int qualityFactor, int spare);
  JpegStatus AttachProgressMeter(const boost::shared_ptr<ProgressReporting::ProgressMeter>& meter);
  // PrepareBuffers, then SOI to the last DHT, flushed to the stream.
  JpegStatus EmitHeader();
  // The scan, then EOI, flushed to the stream.
  JpegStatus EmitScan();

  // Steps of the above.
  JpegStatus PrepareBuffers();
  void Reset();
  JpegStatus WriteSOI();
  JpegStatus WriteAPP0();
  JpegStatus WriteDQT(const CJPEGEncoderQuantTable& table);
  JpegStatus WriteSOF0();
  JpegStatus WriteDHT(const CJPEGEncoderHuffmanTable& table);
  JpegStatus WriteSOS();
  JpegStatus WriteEOI();
  JpegStatus EncodeScanFromSource();
  // The strip pipeline, called in this order for every MCU row mcuRow; thread
  // picks the copy of the strip buffers (always 0).
  // The strip's pixels (strip, or the three band planes of a colour strip)
  // into the ccBuffers; a grey strip that needs no padding is used where it
  // lies instead. A colour strip's Cb and Cr go straight into their
  // ssBuffers, downsampled and padded, with no full-resolution plane.
  JpegStatus ConvertStripColours(int mcuRow, int thread);
  // Edge padding of the full-resolution ccBuffers, which stay where
  // TransformStrip reads them.
  JpegStatus SubsampleStrip(int mcuRow, int thread);
  // Level shift, DCT and quantisation of the MCU row into out, in MCU order.
  JpegStatus TransformStrip(int16_t* out, int thread);
  // Huffman coding of the MCU row's blocks into the bit stream.
  JpegStatus EntropyCodeStrip(const int16_t* blocks);
  // Forgets the strip's pixels, which belong to the scan's pixel block.
  void ReleaseStrip();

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
  // Source pixels of the current strip, rows lineStep bytes apart: band 0 of
  // the strip's pixel block (the grey samples).
  const uint8_t* strip = nullptr;

  CJPEGColorComponent components[4];
  CJPEGEncoderQuantTable quantTables[4];
  CJPEGEncoderHuffmanTable dcTables[4];
  CJPEGEncoderHuffmanTable acTables[4];
  CJPEGEncoderHuffmanState huffmanState;

 private:
  JpegStatus PutBytes(const uint8_t* bytes, int count);
  // Points strip and stripPlanes at the band buffers of one read block.
  JpegStatus TakeStrip(tpxm::IPixelBlock& block);
  // The image rows in the strip of MCU row mcuRow.
  int StripRowCount(int mcuRow) const;
  // Where TransformStrip reads the samples of a component, and their row step.
  const uint8_t* StripSamples(int component, int thread, int& step) const;
  // Codes count blocks through codeSome(done), which codes blocks from block
  // done on while more than kMaxCodedBlockBytes are free and returns how many,
  // making room in the bit stream whenever that many or fewer are free before
  // a block.
  template <class CodeSome>
  JpegStatus CodeRun(int count, CodeSome codeSome);
  void ReportStripProgress(int mcuRow, double& lastReported);

  // Taken once per image; every pixel kernel is called through it.
  const jpegk::KernelSet* kernels;
  // R, G and B of a colour strip: the first three band buffers of the strip's
  // pixel block, width bytes per row; converted where they lie, never
  // interleaved.
  const uint8_t* stripPlanes[3] = {nullptr, nullptr, nullptr};
  // The grey strip when ConvertStripColours leaves it where it lies, or null.
  const uint8_t* greyInPlace = nullptr;
};
