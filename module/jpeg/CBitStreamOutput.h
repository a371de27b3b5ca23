#pragma once
// Collects the bytes of the JPEG stream and hands full buffers to the output stream.

#include <cstdint>

#include "jpeg/JpegCodes.h"
#include "uic/BaseStream.h"

class CBitStreamOutput {
 public:
  CBitStreamOutput() = default;
  CBitStreamOutput(const CBitStreamOutput&) = delete;
  CBitStreamOutput& operator=(const CBitStreamOutput&) = delete;
  virtual ~CBitStreamOutput();

  // Frees any buffer and starts over on target (not owned). Always Ok.
  JpegStatus Attach(UIC::BaseStreamOutput* target);
  // A new, empty buffer of size bytes: Ok, or OutOfMemory.
  JpegStatus Allocate(int32_t size);
  // Stores one byte, first writing the buffer out when it is full: Ok,
  // BufferOverrun or ShortWrite.
  JpegStatus PutByte(int value);
  // The high, then the low byte of a 16-bit value.
  JpegStatus PutWord(int value);
  // Writes the waiting bytes out unless more than minFree bytes are free
  // already; Flush(0) always writes out. Ok, BufferOverrun (position beyond
  // the buffer) or ShortWrite (the stream took fewer bytes; they stay in the
  // buffer).
  JpegStatus Flush(int minFree);

  UIC::BaseStreamOutput* stream = nullptr;
  uint8_t* buffer = nullptr;
  int32_t capacity = 0;
  int32_t position = 0;  // bytes waiting in buffer
  int64_t written = 0;   // bytes handed to the stream so far
};
