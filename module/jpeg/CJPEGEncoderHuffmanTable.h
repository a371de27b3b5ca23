#pragma once
// One Huffman table: the counts and values written into DHT and the coder
// table built from them.

#include <cstdint>

#include "jpeg/JpegCodes.h"
#include "jpeg/kernels/JpegKernels.h"

class CJPEGEncoderHuffmanTable {
 public:
  CJPEGEncoderHuffmanTable();
  CJPEGEncoderHuffmanTable(const CJPEGEncoderHuffmanTable&) = delete;
  CJPEGEncoderHuffmanTable& operator=(const CJPEGEncoderHuffmanTable&) = delete;
  virtual ~CJPEGEncoderHuffmanTable();

  // Replaces any coder table with a new, empty one: Ok, or OutOfMemory.
  JpegStatus AllocateSpec();
  // Stores the table number and class (each & 15), the 16 counts and the values
  // they count, and builds the coder table: Ok, or IppError when the lists form no
  // valid code (more than 256 values included) or AllocateSpec has not run.
  JpegStatus InitFromLists(int tableId, int classOfTable, const uint8_t counts[16],
                           const uint8_t* symbolValues);
  // Empties the lists and frees the coder table.
  void Clear();

  // The number of values the counts add up to.
  int ValueCount() const;

  jpegk::HuffmanCoderTable* spec = nullptr;
  int32_t id = 0;          // Th of DHT
  int32_t tableClass = 0;  // Tc of DHT: 0 DC, 1 AC
  uint8_t bits[16];        // codes of each length 1 to 16
  uint8_t values[256];     // symbols in code order
};
