/*
 * Gathers single bytes in one heap buffer and passes them to the attached stream in blocks. The
 * first position bytes of the buffer are the waiting ones; PutWord goes through PutByte, which
 * calls Flush once the buffer is full, and a successful Flush moves the count from position into
 * written. Attach drops the buffer, so Allocate has to follow it before a byte can be stored.
 */
#include "jpeg/CBitStreamOutput.h"

#include "jpeg/AlignedMemory.h"
#include "jpeg/JpegCodes.h"

CBitStreamOutput::~CBitStreamOutput() { jpegk::AlignedFree(buffer); }

JpegStatus CBitStreamOutput::Attach(UIC::BaseStreamOutput* target) {
  jpegk::AlignedFree(buffer);
  stream = target;
  buffer = nullptr;
  capacity = 0;
  position = 0;
  written = 0;
  return JpegStatus::Ok;
}

JpegStatus CBitStreamOutput::Allocate(int32_t size) {
  jpegk::AlignedFree(buffer);
  buffer = size > 0 ? static_cast<uint8_t*>(jpegk::AlignedAllocate(static_cast<size_t>(size))) : nullptr;
  capacity = buffer != nullptr ? size : 0;
  position = 0;
  written = 0;
  return buffer != nullptr ? JpegStatus::Ok : JpegStatus::OutOfMemory;
}

JpegStatus CBitStreamOutput::PutByte(int value) {
  // Without a buffer there is no room at all.
  if (position > capacity || buffer == nullptr) return JpegStatus::BufferOverrun;
  if (position == capacity) {
    const JpegStatus status = Flush(0);
    if (status != JpegStatus::Ok) return status;
  }
  buffer[position++] = static_cast<uint8_t>(value);
  return JpegStatus::Ok;
}

JpegStatus CBitStreamOutput::PutWord(int value) {
  const JpegStatus status = PutByte(value >> 8);
  // The low byte is tried once the high one is stored, so 0x1234 goes out as 0x12, 0x34.
  return status != JpegStatus::Ok ? status : PutByte(value & 0xff);
}

JpegStatus CBitStreamOutput::Flush(int minFree) {
  if (position > capacity) return JpegStatus::BufferOverrun;
  // With a capacity of 4096, Flush(256) returns here up to position 3839, which leaves 257 bytes
  // free, and writes out from 3840 on.
  if (minFree != 0 && capacity - position > minFree) return JpegStatus::Ok;
  if (stream == nullptr) return JpegStatus::ShortWrite;
  UIC::BaseStream::TSize taken = 0;
  const int failed = stream->Write(buffer, static_cast<UIC::BaseStream::TSize>(position), taken);
  if (failed != 0 || static_cast<uint32_t>(taken) != static_cast<uint32_t>(position))
    return JpegStatus::ShortWrite;
  written += position;
  position = 0;
  return JpegStatus::Ok;
}
