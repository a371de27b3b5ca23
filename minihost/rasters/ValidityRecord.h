#pragma once
// What the reads of a raster have shown of its validity, row by row, as runs
// of invalid pixels: the statistics of the written file and its mask file then
// need not read the source again. Several threads may note and fill at once.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace minihost {

class ValidityRecord {
 public:
  ValidityRecord(long width, long height);

  // Notes rows [firstRow, firstRow + rows) of a mask of the raster's width:
  // 0 where a pixel is invalid (null: every pixel valid).
  void Note(long firstRow, long rows, const unsigned char* mask);
  // True when every row has been noted.
  bool Complete() const;
  // Fills rows × width bytes from firstRow on: 255 where a pixel is valid, 0
  // where not; false when a row was not noted.
  bool Fill(long firstRow, long rows, unsigned char* validity) const;

 private:
  // Runs kept before the record is given up (8 MiB); a mask that changes so
  // often is read from the source again.
  static constexpr size_t kMostRuns = size_t{1} << 20;

  mutable std::mutex mutex_;
  const long width_, height_;
  std::vector<std::vector<std::pair<uint32_t, uint32_t>>> invalid_;  // [start, end) per row
  std::vector<bool> noted_;
  long notedRows_ = 0;
  size_t runs_ = 0;
  bool givenUp_ = false;
};

}  // namespace minihost
