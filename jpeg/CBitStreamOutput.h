#pragma once
// Collects the bytes of the JPEG stream and hands full buffers to the output stream.

#include <cstdint>

#include "uic/BaseStream.h"

class CBitStreamOutput {
 public:
  CBitStreamOutput() = default;
  CBitStreamOutput(const CBitStreamOutput&) = delete;
  CBitStreamOutput& operator=(const CBitStreamOutput&) = delete;
  virtual ~CBitStreamOutput();

  // Frees any buffer and starts over on target (not owned). Always 0.
  int Attach(UIC::BaseStreamOutput* target);
  // A new, empty buffer of size bytes: 0, or -6.
  int Allocate(int32_t size);
  // Stores one byte, first writing the buffer out when it is full: 0, -4, -5.
  int PutByte(int value);
  // The high, then the low byte of a 16-bit value.
  int PutWord(int value);
  // Writes the waiting bytes out unless more than minFree bytes are free
  // already; Flush(0) always writes out. 0, -4 (position beyond the buffer),
  // -5 (the stream took fewer bytes; they stay in the buffer).
  int Flush(int minFree);

  UIC::BaseStreamOutput* stream = nullptr;
  uint8_t* buffer = nullptr;
  int32_t capacity = 0;
  int32_t position = 0;  // bytes waiting in buffer
  int64_t written = 0;   // bytes handed to the stream so far
};
