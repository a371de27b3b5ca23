#pragma once
// libpng 1.6's adaptive row-filter choice, made here from one pass over the
// row so that libpng is handed a single filter per row and filters it once.
// The filter chosen is the one libpng's own heuristic would choose, so the
// stream is byte for byte what libpng writes with its filter mask.

#include <cstdint>

#include "png/RowFilterSums.h"

namespace UIC {

// The filters libpng 1.6 tries on the rows of an 8-bit image written with
// png_set_filter(mask) set before the header: an empty mask leaves libpng's
// default, every filter; a mask without filter bits means none; an image one
// pixel wide leaves none and up, one row high none and sub. PNG_FILTER_* bits.
int CandidateFilters(int mask, uint32_t width, uint32_t height);

// True when more than one filter is a candidate, so a choice is made per row.
bool ChoosesPerRow(int candidates);

// The candidate of lowest cost, ties to the earlier of none, sub, up,
// average, Paeth; its PNG_FILTER_* bit.
int ChooseRowFilter(const RowFilterSums& sums, int candidates);

}  // namespace UIC
