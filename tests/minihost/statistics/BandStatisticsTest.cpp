// Byte statistics against a plain computation over the same samples, and each
// vector target of the moment kernels against the scalar reference.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "minihost/statistics/BandStatistics.h"
#include "tests/support/MaskedStatistics.h"

namespace {

void ExpectSame(const minihost::BandSummary& got, const testsupport::PlainStatistics& want) {
  EXPECT_EQ(static_cast<double>(got.count), want.count);
  EXPECT_EQ(got.minimum, want.minimum);
  EXPECT_EQ(got.maximum, want.maximum);
  EXPECT_NEAR(got.mean, want.mean, 1e-11);
  EXPECT_NEAR(got.stdDev, want.stdDev, 1e-11);
}

TEST(ByteStatistics, MatchesAPlainComputationInEveryWayOfAdding) {
  std::mt19937 random(7);
  const size_t pixels = 10007;  // not a multiple of any vector width
  std::vector<uint8_t> interleaved(pixels * 3), mask(pixels), all(pixels, 255);
  for (uint8_t& v : interleaved) v = static_cast<uint8_t>(30 + random() % 180);
  for (uint8_t& m : mask) m = random() % 3 == 0 ? 0 : (random() % 5 == 0 ? 128 : 255);
  std::vector<std::vector<uint8_t>> planes(3, std::vector<uint8_t>(pixels));
  for (size_t i = 0; i < pixels; ++i)
    for (int c = 0; c < 3; ++c) planes[c][i] = interleaved[i * 3 + c];

  minihost::ByteStatistics bands[3];
  // In uneven pieces, as rows of a decoder arrive.
  for (size_t start = 0; start < pixels; start += 999) {
    const size_t count = std::min<size_t>(999, pixels - start);
    minihost::ByteStatistics::AddPixels(interleaved.data() + start * 3, 3, count, bands);
  }
  for (int c = 0; c < 3; ++c) ExpectSame(bands[c].Summarise(), testsupport::OverMask(planes[c], all));

  minihost::ByteStatistics plain, masked;
  plain.Add(planes[1].data(), 5000);
  plain.Add(planes[1].data() + 5000, pixels - 5000);
  ExpectSame(plain.Summarise(), testsupport::OverMask(planes[1], all));
  masked.AddMasked(planes[2].data(), mask.data(), pixels);
  ExpectSame(masked.Summarise(), testsupport::OverMask(planes[2], mask));

  // Counted in two parts, as decode threads do, then merged.
  minihost::ByteStatistics first, second, merged;
  first.Add(planes[0].data(), 4321);
  second.Add(planes[0].data() + 4321, pixels - 4321);
  merged.Merge(first);
  merged.Merge(second);
  ExpectSame(merged.Summarise(), testsupport::OverMask(planes[0], all));
}

TEST(ByteStatistics, OneValueAndNoValue) {
  minihost::ByteStatistics constant, none;
  const std::vector<uint8_t> samples(33, 200), zeros(33, 0);
  constant.Add(samples.data(), samples.size());
  const minihost::BandSummary s = constant.Summarise();
  EXPECT_EQ(s.count, 33u);
  EXPECT_EQ(s.minimum, 200);
  EXPECT_EQ(s.maximum, 200);
  EXPECT_EQ(s.mean, 200);
  EXPECT_EQ(s.stdDev, 0);
  none.AddMasked(samples.data(), zeros.data(), samples.size());
  EXPECT_EQ(none.Summarise().count, 0u);
}

}  // namespace

namespace {

bool Same(const minihost::SampleMoments& a, const minihost::SampleMoments& b) {
  return a.count == b.count && a.sum == b.sum && a.squares == b.squares &&
         (a.count == 0 || (a.minimum == b.minimum && a.maximum == b.maximum));
}

// Every vector target's totals equal the scalar reference's: each component
// count, lengths around the vector widths, masks, and a run of 255s long
// enough for the 32-bit square lanes to be emptied several times.
TEST(MomentKernels, EveryTargetGivesTheScalarTotals) {
  std::mt19937 random(11);
  const size_t longest = 700000;
  // Read from an offset of 3, so 4-component rows need 3 bytes more.
  std::vector<uint8_t> samples(longest * 4 + 3), mask(longest), bright(longest * 4 + 3, 255),
      open(longest, 1);
  for (uint8_t& v : samples) v = static_cast<uint8_t>(random());
  for (uint8_t& m : mask) m = random() % 4 == 0 ? 0 : static_cast<uint8_t>(random());
  const minihost::MomentKernels& scalar = minihost::ScalarMomentKernels();
  const std::vector<const minihost::MomentKernels*> targets = minihost::RunnableVectorMomentKernels();
  ASSERT_FALSE(targets.empty());
  const size_t counts[] = {0, 1, 15, 16, 17, 31, 63, 64, 65, 127, 129, 1000, 4099, longest};
  for (const minihost::MomentKernels* target : targets) {
    for (const uint8_t* pixels : {samples.data(), bright.data()}) {
      for (int components = 1; components <= 4; ++components) {
        for (size_t count : counts) {
          minihost::SampleMoments want[4], got[4];
          scalar.addPixels(pixels + 3, components, count, want);
          target->addPixels(pixels + 3, components, count, got);
          for (int c = 0; c < components; ++c) {
            EXPECT_TRUE(Same(got[c], want[c]))
                << target->target << " components " << components << " count " << count << " band " << c;
          }
        }
      }
      for (const uint8_t* valid : {mask.data(), open.data()}) {
        for (size_t count : counts) {
          minihost::SampleMoments want, got;
          scalar.addMasked(pixels + 1, valid, count, want);
          target->addMasked(pixels + 1, valid, count, got);
          EXPECT_TRUE(Same(got, want)) << target->target << " masked count " << count;
        }
      }
    }
  }
  minihost::SampleMoments all;
  targets.front()->addPixels(bright.data(), 1, longest, &all);
  EXPECT_EQ(all.squares, uint64_t{longest} * 255 * 255);
}

}  // namespace
