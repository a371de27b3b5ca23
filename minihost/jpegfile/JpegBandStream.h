#pragma once
// A band of MCU rows of a baseline JPEG as a JPEG of its own, which libjpeg
// decodes to exactly the rows the whole image gives there: the header with
// the band's height, a leading row of flat blocks that sets the DC predictors
// to the band's (its pixels are discarded), the band's entropy-coded bits
// moved to the new byte alignment, and EOI. A band below the first row starts
// one MCU row early and ends one late, so that upsampling sees the real rows
// beside it; those rows are discarded too.

#include <cstdint>
#include <vector>

#include "minihost/jpegfile/JpegRowScanner.h"

namespace minihost {

struct JpegBand {
  long firstRow = 0, endRow = 0;  // the MCU rows counted, [firstRow, endRow)
  long topRow = 0;                // the first MCU row in the stream
  RowStart from, to;              // the stream's entropy-coded bits
  std::vector<ByteChunk> chunks;  // holding them
};

// Image rows of the band's stream: discarded first, then counted.
struct JpegBandRows {
  long height = 0, discard = 0, count = 0;
};

// to is where the MCU row after endRow starts (the scan's end when the band
// reaches the last row).
JpegBandRows BandRows(const JpegLayout& layout, const JpegBand& band);

// The band's stream; false when the tables cannot code the leading row.
bool WriteBandStream(const JpegLayout& layout, const JpegBand& band, std::vector<uint8_t>& stream);

}  // namespace minihost
