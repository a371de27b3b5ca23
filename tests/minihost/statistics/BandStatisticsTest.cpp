// Histogram statistics against a plain computation over the same samples.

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

TEST(ByteHistogram, MatchesAPlainComputationInEveryWayOfAdding) {
  std::mt19937 random(7);
  const size_t pixels = 10007;  // not a multiple of the sub-histogram count
  std::vector<uint8_t> interleaved(pixels * 3), mask(pixels), all(pixels, 255);
  for (uint8_t& v : interleaved) v = static_cast<uint8_t>(30 + random() % 180);
  for (uint8_t& m : mask) m = random() % 3 == 0 ? 0 : (random() % 5 == 0 ? 128 : 255);
  std::vector<std::vector<uint8_t>> planes(3, std::vector<uint8_t>(pixels));
  for (size_t i = 0; i < pixels; ++i)
    for (int c = 0; c < 3; ++c) planes[c][i] = interleaved[i * 3 + c];

  minihost::ByteHistogram bands[3];
  // In uneven pieces, as rows of a decoder arrive.
  for (size_t start = 0; start < pixels; start += 999) {
    const size_t count = std::min<size_t>(999, pixels - start);
    minihost::ByteHistogram::AddPixels(interleaved.data() + start * 3, 3, count, bands);
  }
  for (int c = 0; c < 3; ++c) ExpectSame(bands[c].Summarise(), testsupport::OverMask(planes[c], all));

  minihost::ByteHistogram plain, masked;
  plain.Add(planes[1].data(), 5000);
  plain.Add(planes[1].data() + 5000, pixels - 5000);
  ExpectSame(plain.Summarise(), testsupport::OverMask(planes[1], all));
  masked.AddMasked(planes[2].data(), mask.data(), pixels);
  ExpectSame(masked.Summarise(), testsupport::OverMask(planes[2], mask));

  // Counted in two parts, as decode threads do, then merged.
  minihost::ByteHistogram first, second, merged;
  first.Add(planes[0].data(), 4321);
  second.Add(planes[0].data() + 4321, pixels - 4321);
  merged.Merge(first);
  merged.Merge(second);
  ExpectSame(merged.Summarise(), testsupport::OverMask(planes[0], all));
}

TEST(ByteHistogram, OneValueAndNoValue) {
  minihost::ByteHistogram constant, none;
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
