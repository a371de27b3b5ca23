// Zig-zag order, quantisation table layout and kernel-set selection.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "jpeg/kernels/JpegKernels.h"
#include "jpeg/kernels/ScalarReference.h"
#include "tests/module/jpeg/kernels/StandardTables.h"

namespace {

TEST(ZigzagToNatural, FollowsTheAntiDiagonals) {
  const std::array<int, 64> order = kerneltest::ZigzagOrder();
  for (int k = 0; k < 64; ++k) EXPECT_EQ(jpegk::kZigzagToNatural[k], order[k]) << "position " << k;
}

TEST(BuildForwardQuantTable, PutsTheZigzagEntriesInNaturalOrderWithTheirDivisionConstants) {
  // Scaled at 50 the entries equal kLuminanceQuant itself, so that array, read in natural order,
  // serves as the expected divisors.
  const std::array<uint8_t, 64> zigzag = kerneltest::ScaledZigzag(kerneltest::kLuminanceQuant, 50);
  jpegk::ForwardQuantTable table;
  // Filling the table with a junk pattern makes a checked field that the builder leaves unwritten
  // show up as a mismatch, not as a lucky zero.
  std::memset(&table, 0x5A, sizeof(table));
  jpegk::BuildForwardQuantTable(zigzag.data(), &table);
  for (int i = 0; i < 64; ++i) {
    const int divisor = kerneltest::kLuminanceQuant[i];
    EXPECT_EQ(table.divisor[i], divisor) << "natural index " << i;
    // The constants quantise by that divisor, halves away from zero.
    for (int value : {0, 1, divisor / 2, divisor, 3 * divisor + divisor / 2, 1000}) {
      // Adding half the divisor before truncating rounds halves up: for divisor 16, value 8 gives
      // 16 / 16 = 1 and value 56 gives 64 / 16 = 4. Negative inputs must mirror this.
      const int want = (value + divisor / 2) / divisor;
      const int32_t scaled = value * 65536;
      EXPECT_EQ(jpegk::scalar::QuantiseScaled(scaled, table.bias[i], table.reciprocal[i]), want)
          << "natural index " << i << ", value " << value;
      EXPECT_EQ(jpegk::scalar::QuantiseScaled(-scaled, table.bias[i], table.reciprocal[i]), -want)
          << "natural index " << i << ", value " << -value;
    }
  }
  // Where u and v are 0 or 4 the scale is exactly 2^16 / 8.
  for (int index : {0, 4, 32, 36}) EXPECT_EQ(table.scale[index], 8192.0f) << "natural index " << index;
}

TEST(BuildForwardQuantTable, TakesAZeroEntryAsOne) {
  // A zero divisor would have no reciprocal, so each zero entry has to become 1 before the
  // constants are derived.
  std::array<uint8_t, 64> zigzag;
  zigzag.fill(0);
  jpegk::ForwardQuantTable table;
  jpegk::BuildForwardQuantTable(zigzag.data(), &table);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(table.divisor[i], 1);
}

TEST(SelectKernels, GivesACompleteSetAndTheScalarOneWhenForced) {
  for (const jpegk::KernelSet* set : {&jpegk::ScalarKernels(), &jpegk::SelectKernels()}) {
    // Asserted first because the messages below print the name.
    ASSERT_NE(set->target, nullptr);
    EXPECT_NE(set->planarToYCbCrH2V2, nullptr) << set->target;
    EXPECT_NE(set->forwardDctQuant, nullptr) << set->target;
    EXPECT_NE(set->forwardDctQuantPairs, nullptr) << set->target;
    EXPECT_NE(set->encodeBlocks, nullptr) << set->target;
    EXPECT_NE(set->encodeMcuBlocks, nullptr) << set->target;
    EXPECT_NE(set->flushBits, nullptr) << set->target;
  }
  EXPECT_EQ(std::string(jpegk::ScalarKernels().target), "scalar");

  ASSERT_EQ(setenv("EXPORTFORMATS_FORCE_SCALAR", "1", 1), 0);
  // The loop above has already called SelectKernels, so a choice cached there would ignore the
  // variable. This check does not abort the test, so the variable is unset even when it fails.
  EXPECT_EQ(&jpegk::SelectKernels(), &jpegk::ScalarKernels());
  unsetenv("EXPORTFORMATS_FORCE_SCALAR");
}

}  // namespace
