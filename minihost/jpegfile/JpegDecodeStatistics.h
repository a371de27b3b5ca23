#pragma once
// Statistics of a JPEG file as a reader decodes it: libjpeg with the settings
// GDAL's JPEG driver uses (libjpeg's defaults: the accurate integer inverse
// DCT, smooth upsampling, YCbCr shown as RGB), the moments of each component.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "minihost/statistics/BandStatistics.h"

namespace minihost {

struct JpegStatistics {
  bool ok = false;
  std::string message;  // why the decode failed
  long width = 0, height = 0;
  int components = 0;
  std::array<ByteStatistics, 3> bands;
};

// Called with the rows decoded so far and the image's height.
typedef std::function<void(long rows, long height)> DecodeProgress;

// Fills mask with rows rows of the image's width from firstRow on: non-zero
// where a pixel is valid, 0 elsewhere. False with a message (at most size bytes) when
// it cannot.
typedef std::function<bool(long firstRow, long rows, unsigned char* mask, char* message, size_t size)>
    MaskRows;

// Decodes the JPEG file at path (UTF-8). When the file was tapped as it was
// written, the decode that ran beside the writer is awaited instead. With a
// mask, only the pixels it calls valid are counted (the file is then decoded
// again, since the decode beside the writer counts every pixel); a mask that
// any thread may ask (maskFromAnyThread) lets the file be decoded in bands on
// the processors that are free.
JpegStatistics JpegFileStatistics(const std::string& path, const DecodeProgress& progress,
                                  const MaskRows& mask = nullptr, bool maskFromAnyThread = false);

// From now on the JPEG files written through the file layer are decoded while
// they are written, split across the processors that are free (at least one
// thread of its own per file).
void DecodeJpegsAsTheyAreWritten();

// Statistics of the JPEG in bytes, handed over in chunks of chunkBytes:
// decoded whole on this thread (threads 1), or split into bands of bandRows
// MCU rows (0: chosen) on threads threads. split, when given, tells whether
// the bands were used; a stream they cannot split is decoded whole. A mask
// (which the bands' threads ask at once) limits the count to the pixels it
// calls valid.
JpegStatistics JpegBufferStatistics(const uint8_t* bytes, size_t size, size_t chunkBytes, int threads,
                                    long bandRows, bool* split = nullptr, const MaskRows& mask = nullptr);

}  // namespace minihost
