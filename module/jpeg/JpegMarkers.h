#pragma once
// The marker codes of the segments this encoder writes (T.81 Table B.1, the
// byte after FF), named as libjpeg names them, and the fixed sizes of the
// baseline segments.

#include <cstdint>

namespace JpegMarker {
constexpr uint8_t kPrefix = 0xFF;
constexpr uint8_t M_SOF0 = 0xC0;  // baseline DCT frame
constexpr uint8_t M_DHT = 0xC4;
constexpr uint8_t M_SOI = 0xD8;
constexpr uint8_t M_EOI = 0xD9;
constexpr uint8_t M_SOS = 0xDA;
constexpr uint8_t M_DQT = 0xDB;
constexpr uint8_t M_APP0 = 0xE0;
}  // namespace JpegMarker

namespace JpegSegment {
// Coefficients in a block, entries in a quantisation table.
constexpr int kBlockSize = 64;
// Code-length counts of a Huffman table: lengths 1 to 16.
constexpr int kCodeLengths = 16;
// Length fields: they count themselves and exclude the marker.
constexpr int kApp0Length = 16;
constexpr int kDqtLength = 3 + kBlockSize;  // one table of 8-bit entries
constexpr int kDhtBaseLength = 3 + kCodeLengths;
constexpr int kSof0BaseLength = 8;  // plus 3 per component
constexpr int kSosBaseLength = 6;   // plus 2 per component
constexpr int kSamplePrecision = 8;
// Spectral selection 0..63 and no successive approximation: a sequential scan.
constexpr uint8_t kSpectralStart = 0;
constexpr uint8_t kSpectralEnd = 63;
constexpr uint8_t kSuccessiveApproximation = 0;
}  // namespace JpegSegment
