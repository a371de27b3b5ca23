#include "minihost/rasters/ValidityRecord.h"

#include <algorithm>
#include <cstring>

namespace minihost {

ValidityRecord::ValidityRecord(long width, long height)
    : width_(width),
      height_(height),
      invalid_(static_cast<size_t>(std::max(0L, height))),
      noted_(static_cast<size_t>(std::max(0L, height))) {}

void ValidityRecord::Note(long firstRow, long rows, const unsigned char* mask) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (long r = 0; r < rows && !givenUp_; ++r) {
    const long row = firstRow + r;
    if (row < 0 || row >= height_) continue;
    std::vector<std::pair<uint32_t, uint32_t>>& runs = invalid_[static_cast<size_t>(row)];
    runs_ -= runs.size();
    runs.clear();
    if (mask != nullptr) {
      const unsigned char* line = mask + static_cast<size_t>(r) * static_cast<size_t>(width_);
      const size_t width = static_cast<size_t>(width_);
      for (size_t x = 0; x < width;) {
        const void* found = std::memchr(line + x, 0, width - x);
        if (found == nullptr) break;
        const size_t start = static_cast<size_t>(static_cast<const unsigned char*>(found) - line);
        size_t end = start + 1;
        while (end < width && line[end] == 0) ++end;
        runs.emplace_back(static_cast<uint32_t>(start), static_cast<uint32_t>(end));
        x = end;
      }
    }
    runs_ += runs.size();
    if (runs_ > kMostRuns) {
      givenUp_ = true;
      invalid_.clear();
      noted_.clear();
      return;
    }
    if (!noted_[static_cast<size_t>(row)]) {
      noted_[static_cast<size_t>(row)] = true;
      ++notedRows_;
    }
  }
}

bool ValidityRecord::Complete() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !givenUp_ && notedRows_ == height_;
}

bool ValidityRecord::Fill(long firstRow, long rows, unsigned char* validity) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (givenUp_ || firstRow < 0 || rows < 0 || firstRow + rows > height_) return false;
  for (long r = 0; r < rows; ++r) {
    if (!noted_[static_cast<size_t>(firstRow + r)]) return false;
  }
  const size_t width = static_cast<size_t>(width_);
  std::memset(validity, 255, width * static_cast<size_t>(rows));
  for (long r = 0; r < rows; ++r) {
    unsigned char* line = validity + static_cast<size_t>(r) * width;
    for (const auto& run : invalid_[static_cast<size_t>(firstRow + r)])
      std::memset(line + run.first, 0, run.second - run.first);
  }
  return true;
}

}  // namespace minihost
