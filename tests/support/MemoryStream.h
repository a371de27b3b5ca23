#pragma once
// An output stream into memory, for tests: records every write, and can be
// told to stop taking bytes after a given total or to fail one write.

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

#include "uic/BaseStream.h"

namespace testsupport {

class MemoryStream : public UIC::BaseStreamOutput {
 public:
  // How FailAt fails a write: refused (StreamFailed, nothing taken), an
  // exception, or half the bytes taken with StreamOk reported.
  enum Fault { Refuse, Throw, ShortButOk };

  // Bytes taken in total before writes come up short.
  void SetCapacity(uint64_t capacity) { capacity_ = capacity; }
  // Write number call (0-based) fails the given way; -1: none.
  void FailAt(int call, Fault fault) {
    failAt_ = call;
    fault_ = fault;
  }

  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  // The size of every Write call, in order.
  const std::vector<uint64_t>& WriteSizes() const { return writeSizes_; }
  int Writes() const { return static_cast<int>(writeSizes_.size()); }

  int Size(TSize& size) override {
    size = bytes_.size();
    return StreamOk;
  }
  int Position(TPosition& position) override {
    position = bytes_.size();
    return StreamOk;
  }
  int Write(const void* data, TSize size, TSize& written) override {
    const bool fail = Writes() == failAt_;
    writeSizes_.push_back(size);
    written = 0;
    if (fail && fault_ == Refuse) return StreamFailed;
    if (fail && fault_ == Throw) throw std::runtime_error("stream gone");
    const uint64_t room = capacity_ - bytes_.size();
    const TSize wanted = fail ? size / 2 : size;
    written = wanted < room ? wanted : room;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), bytes, bytes + written);
    return written == wanted ? StreamOk : StreamFailed;
  }
  int Seek(TOffset, SeekOrigin) override { return StreamOk; }

 private:
  std::vector<uint8_t> bytes_;
  std::vector<uint64_t> writeSizes_;
  uint64_t capacity_ = std::numeric_limits<uint64_t>::max();
  int failAt_ = -1;
  Fault fault_ = Refuse;
};

}  // namespace testsupport
