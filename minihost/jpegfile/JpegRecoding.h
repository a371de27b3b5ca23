#pragma once
// Lossless rewrites of a saved JPEG's entropy coding, as jpegtran -optimize
// and -progressive make them: the quantised coefficients are kept as they are,
// so a decoder gives the same pixels; only the Huffman coding (and, for a
// progressive file, the order of the scans) changes.

#include <functional>
#include <string>
#include <vector>

#include "minihost/jpegfile/JpegSegments.h"

namespace minihost {

enum class JpegCoding {
  AsWritten,         // the file stays as the encoder wrote it
  OptimizedHuffman,  // one sequential scan with Huffman tables made for the file
  Progressive,       // libjpeg's standard progressive scans, optimised tables
};

// Rewrites the JPEG at path with coding and segments (JpegSegments.h) after
// its APP0 segment, in one pass: with AsWritten the segments are copied in,
// the rest of the file byte for byte; without segments and with AsWritten,
// nothing is done. Inside a save
// (SaveAsTransaction) it reads the save's pending file and replaces it through
// the file layer, so that a failure leaves the older output set as it was.
// Holds the file's coefficients in memory (two bytes a sample). Raises
// TerrError naming path and the reason when the file cannot be read, is not a
// sound JPEG, is not a regular file (a stream is already written) or cannot
// be written. progress, when given, is told the part of the rewrite done (0
// to 1) as libjpeg reads and writes the scans; what it raises (a cancel) ends
// the rewrite and leaves RecodeJpeg as it is, the file untouched.
void RecodeJpeg(const std::wstring& path, JpegCoding coding, const std::vector<JpegSegment>& segments = {},
                const std::function<void(double done)>& progress = nullptr);

}  // namespace minihost
