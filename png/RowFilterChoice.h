#pragma once
// libpng 1.6's adaptive row-filter choice, made here from one pass over the
// row so that libpng is handed a single filter per row and filters it once.
// The filter chosen is the one libpng's own heuristic would choose, so the
// stream is byte for byte what libpng writes with its filter mask.

#include <cstdint>

#include "png/RowFilterSums.h"

namespace UIC {

// The filters libpng tries on the rows of an image written with
// png_set_filter(mask): a filter value 0..4 in the low bits names one filter,
// an image one pixel wide leaves none and up, one row high none and sub, and
// an empty set means none. PNG_FILTER_* bits.
int CandidateFilters(int mask, uint32_t width, uint32_t height);

// True when more than one filter is a candidate, so a choice is made per row.
bool ChoosesPerRow(int candidates);

// The candidate of lowest cost, ties to the earlier of none, sub, up,
// average, Paeth; its PNG_FILTER_* bit.
int ChooseRowFilter(const RowFilterSums& sums, int candidates);

}  // namespace UIC
