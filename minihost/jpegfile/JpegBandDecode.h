#pragma once
// The decode of a JPEG split into bands of MCU rows: this thread walks the
// entropy-coded data as it arrives (JpegRowScanner) and hands each band, as
// soon as its bytes are in, to decode threads that count its rows. The
// moments are those of a whole-image libjpeg decode, exactly.

#include "minihost/jpegfile/JpegCountingDecode.h"
#include "minihost/jpegfile/JpegRowScanner.h"

namespace minihost {

struct BandSplit {
  int threads = 1;    // this one included
  long bandRows = 0;  // MCU rows per band; 0: chosen from the image and the threads
  // When given, only the pixels it calls valid are counted; the bands' threads
  // call it at once, each for its own rows (numbered from the image's top).
  MaskRows mask;
};

// True with out filled (ok, size, components, moments) when the stream was
// decoded in bands; false when it is not one the bands can split, or a band
// failed: the caller then decodes the file whole, which has the last word.
bool DecodeInBands(const NextChunk& next, const BandSplit& split, const DecodeProgress& progress,
                   JpegStatistics& out);

}  // namespace minihost
