/*
 * Computes the five filter costs byte by byte. The vector code calls AddScalarRowFilterSums for a
 * row's first pixel and its leftover tail, so both must use the same predictors and tie order.
 */
#include <cstdlib>

#include "png/RowFilterSums.h"

namespace UIC {

namespace {

// |v| of a filtered byte taken as signed: 0..128.
inline unsigned SignedMagnitude(unsigned v) {
  // Differences arrive as wrapped unsigned values; the mask keeps the filtered byte. For 5 - 10
  // that is 251, which costs 5.
  v &= 0xFF;
  return v < 128 ? v : 256 - v;
}

inline unsigned Paeth(int a, int b, int c) {
  const int pa = std::abs(b - c);
  const int pb = std::abs(a - c);
  const int pc = std::abs(a + b - 2 * c);
  // Ties go to a, then b, then c. With a=50, b=60, c=40 the distances are 20, 10 and 30, so b is
  // taken.
  if (pa <= pb && pa <= pc) return static_cast<unsigned>(a);
  return static_cast<unsigned>(pb <= pc ? b : c);
}

}  // namespace

// Adds to sums without clearing it, so a row can be summed in several ranges; the caller zeroes it
// first.
void AddScalarRowFilterSums(const uint8_t* row, const uint8_t* previous, size_t begin, size_t end, size_t bpp,
                            RowFilterSums& sums) {
  for (size_t i = begin; i < end; ++i) {
    const unsigned x = row[i];
    const unsigned a = i >= bpp ? row[i - bpp] : 0;
    const unsigned b = previous[i];
    const unsigned c = i >= bpp ? previous[i - bpp] : 0;
    sums.cost[0] += SignedMagnitude(x);
    sums.cost[1] += SignedMagnitude(x - a);
    sums.cost[2] += SignedMagnitude(x - b);
    sums.cost[3] += SignedMagnitude(x - ((a + b) >> 1));
    sums.cost[4] += SignedMagnitude(x - Paeth(static_cast<int>(a), static_cast<int>(b), static_cast<int>(c)));
  }
}

RowFilterSums ScalarRowFilterSums(const uint8_t* row, const uint8_t* previous, size_t rowBytes, size_t bpp) {
  RowFilterSums sums = {};
  AddScalarRowFilterSums(row, previous, 0, rowBytes, bpp, sums);
  return sums;
}

}  // namespace UIC
