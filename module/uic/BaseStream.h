#pragma once
// Byte-stream interfaces the encoders write into.

#include <cstdint>

namespace UIC {

class BaseStream {
 public:
  // A stream operation's status: 0 success, 1 failure (an encoder's status
  // is 0 or -1 instead, see BaseImageEncoder.h).
  enum StreamStatus { StreamOk = 0, StreamFailed = 1 };
  typedef uint64_t TSize;
  typedef uint64_t TPosition;
  typedef int64_t TOffset;
  enum SeekOrigin { FromBeginning = 1, FromCurrent = 2, FromEnd = 3 };

  virtual ~BaseStream() = default;
  // The stream's size; not supported by the streams of this module (StreamFailed).
  virtual int Size(TSize& size) = 0;
  virtual int Position(TPosition& position) = 0;
};

class BaseStreamOutput : public BaseStream {
 public:
  // Writes size bytes; written receives the count taken. StreamOk, or
  // StreamFailed when fewer were taken.
  virtual int Write(const void* data, TSize size, TSize& written) = 0;
  virtual int Seek(TOffset offset, SeekOrigin origin) = 0;
};

}  // namespace UIC
