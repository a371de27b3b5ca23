/*
 * Keeps one Huffman table in two forms, the lists that go into DHT and the coder table built from
 * them. AllocateSpec has to run before InitFromLists. Clear drops both forms, so a table needs
 * AllocateSpec again before it is refilled.
 */
#include "jpeg/CJPEGEncoderHuffmanTable.h"

#include <cstring>

#include "jpeg/AlignedMemory.h"
#include "jpeg/JpegCodes.h"

CJPEGEncoderHuffmanTable::CJPEGEncoderHuffmanTable() {
  std::memset(bits, 0, sizeof(bits));
  std::memset(values, 0, sizeof(values));
}

CJPEGEncoderHuffmanTable::~CJPEGEncoderHuffmanTable() { Clear(); }

JpegStatus CJPEGEncoderHuffmanTable::AllocateSpec() {
  jpegk::AlignedFree(spec);
  spec = static_cast<jpegk::HuffmanCoderTable*>(jpegk::AlignedAllocate(sizeof(jpegk::HuffmanCoderTable)));
  if (spec == nullptr) return JpegStatus::OutOfMemory;
  std::memset(spec, 0, sizeof(*spec));
  return JpegStatus::Ok;
}

JpegStatus CJPEGEncoderHuffmanTable::InitFromLists(int tableId, int classOfTable, const uint8_t counts[16],
                                                   const uint8_t* symbolValues) {
  id = tableId & 15;
  tableClass = classOfTable & 15;
  int total = 0;
  for (int i = 0; i < 16; ++i) total += counts[i];
  // This test has to come before the copies: values has room for 256 symbols, while 16 counts of
  // up to 255 could add up to 4080.
  if (total > 256 || spec == nullptr) return JpegStatus::IppError;
  std::memcpy(bits, counts, sizeof(bits));
  std::memcpy(values, symbolValues, static_cast<size_t>(total));
  return jpegk::BuildHuffmanCoderTable(bits, values, spec) == 0 ? JpegStatus::Ok : JpegStatus::IppError;
}

void CJPEGEncoderHuffmanTable::Clear() {
  id = 0;
  tableClass = 0;
  std::memset(bits, 0, sizeof(bits));
  std::memset(values, 0, sizeof(values));
  jpegk::AlignedFree(spec);
  spec = nullptr;
}

// WriteDHT takes both the segment length and the number of symbols to write from this sum; a
// cleared table gives 0.
int CJPEGEncoderHuffmanTable::ValueCount() const {
  int total = 0;
  for (int i = 0; i < 16; ++i) total += bits[i];
  return total;
}
