/*
 * Narrows the filter mask by image size, then picks the cheapest remaining filter of a row from
 * its cost sums.
 */
#include "png/RowFilterChoice.h"

#include <png.h>

namespace UIC {

namespace {

// Same order as RowFilterSums::cost, so one index serves both arrays.
const int kFilterBits[5] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH};

}  // namespace

int CandidateFilters(int mask, uint32_t width, uint32_t height) {
  int filters = mask == 0 ? PNG_ALL_FILTERS : mask & PNG_ALL_FILTERS;
  if (height == 1) filters &= ~(PNG_FILTER_UP | PNG_FILTER_AVG | PNG_FILTER_PAETH);
  if (width == 1) filters &= ~(PNG_FILTER_SUB | PNG_FILTER_AVG | PNG_FILTER_PAETH);
  return filters == 0 ? PNG_FILTER_NONE : filters;
}

// Clearing the lowest set bit leaves a remainder only when two or more are set: 0x30 & 0x2F is
// 0x20, while 0x20 & 0x1F is 0.
bool ChoosesPerRow(int candidates) { return (candidates & (candidates - 1)) != 0; }

int ChooseRowFilter(const RowFilterSums& sums, int candidates) {
  int best = -1;
  for (int f = 0; f < 5; ++f) {
    if ((candidates & kFilterBits[f]) == 0) continue;
    if (best < 0 || sums.cost[f] < sums.cost[best]) best = f;
  }
  return best < 0 ? PNG_FILTER_NONE : kFilterBits[best];
}

}  // namespace UIC
