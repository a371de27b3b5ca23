// Forward DCT with quantisation alone: nanoseconds per 8 × 8 block of the
// best kernel set against the scalar reference, in one process.
//
//   bench_dct [--pairs N]
//
// The blocks are those of a 4096 × 64 medium-detail photo-like grey picture
// (4096 blocks, row after row as the engine walks a strip), quantised with the
// luminance table at quality 87. Each way of transforming them all (single
// blocks, and pairs of horizontally adjacent blocks handed over one per call
// or 16, as the engine hands over a grey run) is timed against the scalar
// reference in interleaved pairs pinned to one core (3 warm-ups, the median
// per-pair ratio, its min and max), and an A/A control (the vector
// single-block kernel against itself) must land within 1.00 ± 0.02. Every
// way must give the reference's coefficients. The last line is
// `ratio <median of 16 pairs per call / reference>`.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/PairTiming.h"
#include "common/PhotoImage.h"
#include "jpeg/JpegBaseTables.h"
#include "jpeg/kernels/JpegKernels.h"

namespace {

constexpr int kWidth = 4096;
constexpr int kHeight = 64;
constexpr int kBlocks = kWidth / 8 * (kHeight / 8);

// The IJG scaling of a base table to a quality, clamped to baseline's 1..255.
void ScaleTable(const uint8_t base[64], int quality, uint8_t out[64]) {
  const int factor = quality < 50 ? 5000 / quality : 200 - 2 * quality;
  for (int i = 0; i < 64; ++i) {
    const int value = (base[i] * factor + 50) / 100;
    out[i] = static_cast<uint8_t>(value < 1 ? 1 : (value > 255 ? 255 : value));
  }
}

struct Blocks {
  std::vector<uint8_t> pixels;
  jpegk::ForwardQuantTable table;
  std::vector<jpegk::BlockPair> pairs;  // horizontally adjacent blocks, row after row
};

// Each block through forwardDctQuant, strip by strip, left to right.
void TransformSingly(const jpegk::KernelSet& set, const Blocks& blocks, int16_t* out) {
  for (int y = 0; y < kHeight; y += 8) {
    for (int x = 0; x < kWidth; x += 8) {
      set.forwardDctQuant(blocks.pixels.data() + static_cast<size_t>(y) * kWidth + x, kWidth, &blocks.table,
                          out);
      out += 64;
    }
  }
}

// Horizontally adjacent blocks two at a time through forwardDctQuantPairs,
// runPairs pairs per call.
void TransformInPairs(const jpegk::KernelSet& set, const Blocks& blocks, int runPairs, int16_t* out) {
  const std::vector<jpegk::BlockPair>& pairs = blocks.pairs;
  for (size_t i = 0; i < pairs.size(); i += runPairs) {
    const int count = static_cast<int>(std::min(pairs.size() - i, static_cast<size_t>(runPairs)));
    set.forwardDctQuantPairs(pairs.data() + i, count, out);
    out += 128 * count;
  }
}

struct Way {
  std::string name;
  std::function<void(int16_t*)> run;
};

}  // namespace

int main(int argc, char** argv) {
  int pairs = 31;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--pairs") == 0 && i + 1 < argc) {
      pairs = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: bench_dct [--pairs N]\n");
      return 2;
    }
  }
  int core = -1;
  if (benchcommon::PinToOneCore(&core)) std::printf("pinned to core %d\n", core);
  const jpegk::KernelSet& scalar = jpegk::ScalarKernels();
  const jpegk::KernelSet& best = jpegk::SelectKernels();
  std::printf("kernel target: %s, %d blocks, %d pairs\n", best.target, kBlocks, pairs);

  Blocks blocks;
  blocks.pixels = benchcommon::MakePhotoImage(kWidth, kHeight, 1, benchcommon::Detail::Medium).bands[0];
  uint8_t zigzag[64];
  ScaleTable(jpegk::kLuminanceQuant, 87, zigzag);
  jpegk::BuildForwardQuantTable(zigzag, &blocks.table);
  for (int y = 0; y < kHeight; y += 8) {
    for (int x = 0; x < kWidth; x += 16) {
      const uint8_t* first = blocks.pixels.data() + static_cast<size_t>(y) * kWidth + x;
      blocks.pairs.push_back({first, first + 8, kWidth, &blocks.table});
    }
  }

  std::vector<int16_t> want(static_cast<size_t>(kBlocks) * 64), have(want.size());
  const std::vector<Way> ways = {
      {"forwardDctQuant", [&](int16_t* out) { TransformSingly(best, blocks, out); }},
      {"pairs, one per call", [&](int16_t* out) { TransformInPairs(best, blocks, 1, out); }},
      {"pairs, 16 per call", [&](int16_t* out) { TransformInPairs(best, blocks, 16, out); }},
  };
  const auto reference = [&] { TransformSingly(scalar, blocks, want.data()); };
  reference();

  bool ok = true;
  double headline = 0;
  for (const Way& way : ways) {
    std::fill(have.begin(), have.end(), int16_t{0x5555});
    way.run(have.data());
    if (have != want) {
      std::printf("%s: coefficients differ from the reference\n", way.name.c_str());
      ok = false;
      continue;
    }
    const benchcommon::PairStatistics stats =
        benchcommon::TimePairs([&] { way.run(have.data()); }, reference, pairs);
    std::printf("%-20s %6.2f ns/block, reference %6.2f ns/block: median ratio %.3f, min %.3f, max %.3f\n",
                way.name.c_str(), stats.medianSecondsA / kBlocks * 1e9, stats.medianSecondsB / kBlocks * 1e9,
                stats.medianRatio, stats.minRatio, stats.maxRatio);
    headline = stats.medianRatio;
  }
  const benchcommon::PairStatistics control =
      benchcommon::TimePairs([&] { ways[0].run(have.data()); }, [&] { ways[0].run(want.data()); }, pairs);
  const bool controlOk = control.medianRatio >= 0.98 && control.medianRatio <= 1.02;
  std::printf("A/A control: median %.3f, min %.3f, max %.3f: %s\n", control.medianRatio, control.minRatio,
              control.maxRatio, controlOk ? "ok" : "OUTSIDE 0.98..1.02");
  std::printf("ratio %.3f\n", headline);
  return ok && controlOk ? 0 : 1;
}
