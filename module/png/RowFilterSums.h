#pragma once
// The cost libpng 1.6 gives each of the five PNG row filters when it chooses
// one adaptively: the sum over the filtered bytes of their absolute values,
// the bytes taken as signed.

#include <cstddef>
#include <cstdint>

namespace UIC {

// Costs in PNG filter-type order: none, sub, up, average, Paeth.
struct RowFilterSums {
  uint64_t cost[5];
};

// row and previous hold rowBytes bytes (previous: the unfiltered row above,
// zeros for the first row); bpp is the bytes per pixel (1 to 8). Vector code
// chosen for the running machine; the same sums as ScalarRowFilterSums.
RowFilterSums SumRowFilters(const uint8_t* row, const uint8_t* previous, size_t rowBytes, size_t bpp);

// The plain reference: one byte at a time, as libpng computes it.
RowFilterSums ScalarRowFilterSums(const uint8_t* row, const uint8_t* previous, size_t rowBytes, size_t bpp);

// Adds the costs of bytes [begin, end) of the row; begin >= bpp or the
// bytes left of the row read as zero.
void AddScalarRowFilterSums(const uint8_t* row, const uint8_t* previous, size_t begin, size_t end, size_t bpp,
                            RowFilterSums& sums);

}  // namespace UIC
