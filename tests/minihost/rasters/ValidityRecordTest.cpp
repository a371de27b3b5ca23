// The validity a raster's reads have shown, kept as runs and given back.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "minihost/rasters/ValidityRecord.h"

namespace {

// Notes in uneven pieces, all-valid pieces as null, and gives back the mask
// binarised (any non-zero value valid); a row not noted, or a range past the
// end, gives nothing.
TEST(ValidityRecord, GivesBackWhatWasNoted) {
  const long width = 37, height = 23;
  std::mt19937 random(5);
  std::vector<unsigned char> mask(static_cast<size_t>(width * height));
  for (unsigned char& m : mask) m = random() % 3 == 0 ? 0 : static_cast<unsigned char>(1 + random() % 255);
  for (long x = 0; x < width; ++x) mask[static_cast<size_t>(5 * width + x)] = 0;  // a whole row invalid
  minihost::ValidityRecord record(width, height);
  std::vector<unsigned char> got(mask.size(), 7);
  EXPECT_FALSE(record.Fill(0, 1, got.data()));
  record.Note(0, 10, mask.data());
  record.Note(10, 3, nullptr);
  EXPECT_FALSE(record.Complete());
  EXPECT_TRUE(record.Fill(0, 13, got.data()));
  EXPECT_FALSE(record.Fill(12, 2, got.data())) << "row 13 not noted";
  record.Note(13, 10, mask.data() + 13 * width);
  // A row noted again replaces what was noted.
  record.Note(10, 3, mask.data() + 10 * width);
  ASSERT_TRUE(record.Complete());
  ASSERT_TRUE(record.Fill(0, height, got.data()));
  for (size_t i = 0; i < mask.size(); ++i) ASSERT_EQ(got[i], mask[i] != 0 ? 255 : 0) << i;
  EXPECT_FALSE(record.Fill(20, 4, got.data()));
}

// A mask whose validity changes at every pixel is given up past the record's
// limit: the record then answers nothing.
TEST(ValidityRecord, GivesUpAMaskOfTooManyRuns) {
  const long width = 4096, height = 600;
  std::vector<unsigned char> row(static_cast<size_t>(width));
  for (long x = 0; x < width; ++x) row[static_cast<size_t>(x)] = x % 2 == 0 ? 0 : 255;
  minihost::ValidityRecord record(width, height);
  for (long y = 0; y < height; ++y) record.Note(y, 1, row.data());
  std::vector<unsigned char> got(row.size());
  EXPECT_FALSE(record.Complete());
  EXPECT_FALSE(record.Fill(0, 1, got.data()));
}

}  // namespace
