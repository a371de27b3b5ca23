#pragma once
// One quantisation table: the raw entries written into DQT and the form the
// transform kernel divides by.

#include <cstdint>

#include "jpeg/JpegCodes.h"
#include "jpeg/kernels/JpegKernels.h"

class CJPEGEncoderQuantTable {
 public:
  CJPEGEncoderQuantTable();
  CJPEGEncoderQuantTable(const CJPEGEncoderQuantTable&) = delete;
  CJPEGEncoderQuantTable& operator=(const CJPEGEncoderQuantTable&) = delete;
  virtual ~CJPEGEncoderQuantTable();

  // Copies the 64 zig-zag entries of base, scales them by quality (0 leaves
  // them as they are) and builds the forward table. Always Ok.
  JpegStatus InitFromBase(int tableId, const uint8_t base[64], int quality);

 private:
  alignas(32) uint8_t rawStorage[64];
  jpegk::ForwardQuantTable forwardStorage;

 public:
  const jpegk::ForwardQuantTable* forward;
  int32_t ready = 0;
  int32_t id = 0;              // Tq of DQT
  int32_t entryPrecision = 0;  // Pq of DQT: 0, 8-bit entries
  uint8_t* raw;                // 64 entries in zig-zag order, as DQT writes them
};
