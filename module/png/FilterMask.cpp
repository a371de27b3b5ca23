/*
 * Each nonzero selection adds its libpng bits; with none set the result is 0, which
 * CandidateFilters reads as every filter.
 */
#include "png/FilterMask.h"

namespace UIC {

int FilterMask(const CPNGEncoderState& state) {
  int mask = 0;
  if (state.filterSub) mask |= PNG_FILTER_SUB;
  if (state.filterUp) mask |= PNG_FILTER_UP;
  if (state.filterAverage) mask |= PNG_FILTER_AVG;
  if (state.filterPaeth) mask |= PNG_FILTER_PAETH;
  if (state.filterAll) mask |= PNG_ALL_FILTERS;
  return mask;
}

}  // namespace UIC
