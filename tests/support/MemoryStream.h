#pragma once
// An output stream into memory, for tests: records every write and can be told
// to stop taking bytes after a given total.

#include <cstdint>
#include <limits>
#include <vector>

#include "uic/BaseStream.h"

namespace testsupport {

class MemoryStream : public UIC::BaseStreamOutput {
 public:
  // Bytes taken in total before writes come up short.
  void SetCapacity(uint64_t capacity) { capacity_ = capacity; }

  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  // The size of every Write call, in order.
  const std::vector<uint64_t>& WriteSizes() const { return writeSizes_; }

  int Size(TSize& size) override {
    size = bytes_.size();
    return 0;
  }
  int Position(TPosition& position) override {
    position = bytes_.size();
    return 0;
  }
  int Write(const void* data, TSize size, TSize& written) override {
    writeSizes_.push_back(size);
    const uint64_t room = capacity_ - bytes_.size();
    written = size < room ? size : room;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), bytes, bytes + written);
    return written == size ? 0 : 1;
  }
  int Seek(TOffset, SeekOrigin) override { return 0; }

 private:
  std::vector<uint8_t> bytes_;
  std::vector<uint64_t> writeSizes_;
  uint64_t capacity_ = std::numeric_limits<uint64_t>::max();
};

}  // namespace testsupport
