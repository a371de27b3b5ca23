// The Huffman block coder of the selected kernel set against the scalar
// reference, on the coefficients of a photo-like picture at quality 87.
//
//   bench_huffman [420|grey|both] [--pairs N] [--side N] [--target NAME]
//
// --target times that kernel set (AVX2, SSE4, ...) in place of the selected one.
// The blocks are transformed once (scalar kernels) and then coded the way the
// engine codes them: a colour picture in runs of 8 MCUs (four Y blocks, then
// Cb and Cr) through encodeMcuBlocks, a grey one in runs of 32 blocks through
// encodeBlocks. Each case:
// 3 warm-ups, then interleaved pairs pinned to one core; the median per-pair
// ratio selected / scalar, ns per block of each, an A/A control (selected
// against itself), and a check that both streams are byte-identical. The last
// line is `ratio <worst>`.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/PairTiming.h"
#include "common/PhotoImage.h"
#include "jpeg/CJPEGEncoderQuantTable.h"
#include "jpeg/JpegBaseTables.h"
#include "jpeg/kernels/JpegKernels.h"

namespace {

constexpr int kQuality = 87;

// The quantised blocks of one plane, row of blocks by row of blocks.
std::vector<int16_t> PlaneBlocks(const std::vector<uint8_t>& plane, int width, int height,
                                 const jpegk::ForwardQuantTable* table) {
  const jpegk::KernelSet& scalar = jpegk::ScalarKernels();
  std::vector<int16_t> blocks;
  blocks.reserve(static_cast<size_t>(width) * height);
  int16_t out[64];
  for (int y = 0; y + 8 <= height; y += 8) {
    for (int x = 0; x + 8 <= width; x += 8) {
      scalar.forwardDctQuant(plane.data() + static_cast<size_t>(y) * width + x, width, table, out);
      blocks.insert(blocks.end(), out, out + 64);
    }
  }
  return blocks;
}

struct Tables {
  jpegk::HuffmanCoderTable dcLuma, acLuma, dcChroma, acChroma;
  Tables() {
    jpegk::BuildHuffmanCoderTable(jpegk::kDcLuminance.bits, jpegk::kDcLuminance.values, &dcLuma);
    jpegk::BuildHuffmanCoderTable(jpegk::kAcLuminance.bits, jpegk::kAcLuminance.values, &acLuma);
    jpegk::BuildHuffmanCoderTable(jpegk::kDcChrominance.bits, jpegk::kDcChrominance.values, &dcChroma);
    jpegk::BuildHuffmanCoderTable(jpegk::kAcChrominance.bits, jpegk::kAcChrominance.values, &acChroma);
  }
};

// One call: count blocks from first, of whole MCUs (encodeMcuBlocks) in a
// colour picture, with the luma tables (encodeBlocks) in a grey one.
struct Call {
  int first;
  int count;
};

constexpr int kMcusPerCall = 8;
constexpr int kBlocksInMcu = 6;

// The coefficient blocks of a picture and the calls that code them in the
// engine's order.
struct Workload {
  bool colour;
  std::vector<int16_t> blocks;
  std::vector<Call> calls;
};

Workload MakeWorkload(bool colour, int side) {
  CJPEGEncoderQuantTable luma, chroma;
  luma.InitFromBase(0, jpegk::kLuminanceQuant, kQuality);
  chroma.InitFromBase(1, jpegk::kChrominanceQuant, kQuality);
  const benchcommon::PhotoImage image =
      benchcommon::MakePhotoImage(side, side, colour ? 3 : 1, benchcommon::Detail::Medium);
  Workload work;
  work.colour = colour;
  const int blocksPerRow = side / 8;
  if (!colour) {
    work.blocks = PlaneBlocks(image.bands[0], side, side, luma.forward);
    const int count = static_cast<int>(work.blocks.size() / 64);
    for (int first = 0; first < count; first += 32)
      work.calls.push_back({first, std::min(32, count - first)});
    return work;
  }
  std::vector<uint8_t> y(static_cast<size_t>(side) * side);
  const int half = side / 2;
  std::vector<uint8_t> cbHalf(static_cast<size_t>(half) * half), crHalf(cbHalf.size());
  for (int row = 0; row < half; ++row) {
    const size_t top = static_cast<size_t>(2 * row) * side, bottom = top + side;
    const uint8_t* const rgb[2][3] = {
        {image.bands[0].data() + top, image.bands[1].data() + top, image.bands[2].data() + top},
        {image.bands[0].data() + bottom, image.bands[1].data() + bottom, image.bands[2].data() + bottom}};
    uint8_t* const lumaRows[2] = {y.data() + top, y.data() + bottom};
    jpegk::ScalarKernels().planarToYCbCrH2V2(rgb, side, lumaRows, half, cbHalf.data() + row * half,
                                             crHalf.data() + row * half);
  }
  const std::vector<int16_t> yBlocks = PlaneBlocks(y, side, side, luma.forward);
  const std::vector<int16_t> cbBlocks = PlaneBlocks(cbHalf, half, half, chroma.forward);
  const std::vector<int16_t> crBlocks = PlaneBlocks(crHalf, half, half, chroma.forward);
  const auto append = [&](const std::vector<int16_t>& from, int index) {
    work.blocks.insert(work.blocks.end(), from.begin() + 64 * index, from.begin() + 64 * (index + 1));
  };
  const int mcusPerRow = blocksPerRow / 2;
  for (int my = 0; my < side / 16; ++my) {
    for (int mx = 0; mx < mcusPerRow; ++mx) {
      for (int v = 0; v < 2; ++v) {
        for (int h = 0; h < 2; ++h) append(yBlocks, (2 * my + v) * blocksPerRow + 2 * mx + h);
      }
      append(cbBlocks, my * mcusPerRow + mx);
      append(crBlocks, my * mcusPerRow + mx);
    }
  }
  const int count = static_cast<int>(work.blocks.size() / 64);
  for (int first = 0; first < count; first += kMcusPerCall * kBlocksInMcu)
    work.calls.push_back({first, std::min(kMcusPerCall * kBlocksInMcu, count - first)});
  return work;
}

// The engine codes blocks the transform has just written into a small
// buffer, into a bit-stream buffer that it empties whenever the room runs
// short: both stay in the cache. So each call's blocks are first copied into
// a scratch buffer (copyOnly does only that), and the stream goes into a
// buffer of kStreamBytes, appended to stream when one is given.
constexpr int kStreamBytes = 16384;

struct Coder {
  const Workload& work;
  const Tables& tables;
  std::vector<int16_t> scratch;
  std::vector<uint8_t> buffer;

  Coder(const Workload& w, const Tables& t)
      : work(w), tables(t), scratch(64 * std::max(32, kMcusPerCall * kBlocksInMcu)), buffer(kStreamBytes) {}

  // False when a call coded fewer blocks than it was given.
  bool CodeAll(const jpegk::KernelSet& set, std::vector<uint8_t>* stream, bool copyOnly = false) {
    jpegk::HuffmanCoderState state;
    jpegk::ResetHuffmanCoderState(&state);
    int16_t lastDc[3] = {0, 0, 0};
    jpegk::McuCoding mcu{};
    mcu.blockCount = kBlocksInMcu;
    for (int i = 0; i < kBlocksInMcu; ++i) {
      const int component = i < 4 ? 0 : i - 3;
      mcu.block[i] = {component == 0 ? &tables.dcLuma : &tables.dcChroma,
                      component == 0 ? &tables.acLuma : &tables.acChroma, &lastDc[component]};
    }
    int position = 0;
    const auto empty = [&] {
      if (stream != nullptr) stream->insert(stream->end(), buffer.begin(), buffer.begin() + position);
      position = 0;
    };
    for (const Call& call : work.calls) {
      std::copy_n(work.blocks.begin() + 64 * static_cast<ptrdiff_t>(call.first), 64 * call.count,
                  scratch.begin());
      if (copyOnly) continue;
      if (kStreamBytes - position <= jpegk::kMaxCodedBlockBytes) empty();
      for (int done = 0; done < call.count;) {
        const int coded =
            work.colour
                ? set.encodeMcuBlocks(scratch.data() + 64 * done, call.count - done, &mcu,
                                      done % kBlocksInMcu, buffer.data(), kStreamBytes, &position, &state)
                : set.encodeBlocks(scratch.data() + 64 * done, call.count - done, buffer.data(), kStreamBytes,
                                   &position, &lastDc[0], &tables.dcLuma, &tables.acLuma, &state);
        if (coded == 0) return false;
        done += coded;
        if (done < call.count) empty();
      }
    }
    if (kStreamBytes - position < 8) empty();
    set.flushBits(buffer.data(), kStreamBytes, &position, &state);
    empty();
    return true;
  }
};

bool RunCase(const jpegk::KernelSet& selected, bool colour, int side, int pairs, double* ratio) {
  const Workload work = MakeWorkload(colour, side);
  const Tables tables;
  const jpegk::KernelSet& scalar = jpegk::ScalarKernels();
  const size_t blockCount = work.blocks.size() / 64;
  Coder coder(work, tables);
  std::vector<uint8_t> scalarStream, selectedStream;
  const bool identical = coder.CodeAll(scalar, &scalarStream) && coder.CodeAll(selected, &selectedStream) &&
                         scalarStream == selectedStream;
  const double blocks = static_cast<double>(blockCount);
  std::printf("case %s %dx%d q%d: %zu blocks, %zu calls, %.1f bits per block, streams %s\n",
              colour ? "RGB->4:2:0" : "grey", side, side, kQuality, blockCount, work.calls.size(),
              8.0 * static_cast<double>(scalarStream.size()) / blocks, identical ? "identical" : "DIFFER");

  const auto runSelected = [&] { coder.CodeAll(selected, nullptr); };
  const auto runScalar = [&] { coder.CodeAll(scalar, nullptr); };
  const benchcommon::PairStatistics stats = benchcommon::TimePairs(runSelected, runScalar, pairs);
  const benchcommon::PairStatistics control = benchcommon::TimePairs(runSelected, runSelected, pairs);
  const benchcommon::PairStatistics copies =
      benchcommon::TimePairs([&] { coder.CodeAll(selected, nullptr, true); }, runSelected, pairs);
  const bool controlOk = std::fabs(control.medianRatio - 1.0) <= 0.02;
  const double copyNs = copies.medianSecondsA * 1e9 / blocks;
  std::printf("  %s %.2f ns/block, scalar %.2f ns/block, of which copying the blocks %.2f ns/block\n",
              selected.target, stats.medianSecondsA * 1e9 / blocks, stats.medianSecondsB * 1e9 / blocks,
              copyNs);
  std::printf(
      "  %d pairs: median ratio %s/scalar %.3f, min %.3f, max %.3f; less the copying %.3f\n", stats.pairs,
      selected.target, stats.medianRatio, stats.minRatio, stats.maxRatio,
      (stats.medianSecondsA * 1e9 / blocks - copyNs) / (stats.medianSecondsB * 1e9 / blocks - copyNs));
  std::printf("  A/A control: median %.3f, min %.3f, max %.3f: %s\n", control.medianRatio, control.minRatio,
              control.maxRatio, controlOk ? "ok" : "OUTSIDE 1.00 +- 0.02, this case does not count");
  *ratio = stats.medianRatio;
  return identical && controlOk;
}

int Usage() {
  std::fprintf(stderr, "usage: bench_huffman [420|grey|both] [--pairs N] [--side N] [--target NAME]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = "both";
  int pairs = 31;
  int side = 1024;
  std::string target;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--pairs" && i + 1 < argc) {
      pairs = std::atoi(argv[++i]);
      if (pairs < 1) return Usage();
    } else if (arg == "--target" && i + 1 < argc) {
      target = argv[++i];
    } else if (arg == "--side" && i + 1 < argc) {
      side = std::atoi(argv[++i]);
      if (side < 16 || side % 16 != 0) return Usage();
    } else if (arg == "420" || arg == "grey" || arg == "both") {
      mode = arg;
    } else {
      return Usage();
    }
  }
  const jpegk::KernelSet* selected = &jpegk::SelectKernels();
  if (!target.empty()) {
    selected = nullptr;
    for (const jpegk::KernelSet* set : jpegk::RunnableKernelSets()) {
      if (target == set->target) selected = set;
    }
    if (selected == nullptr) {
      std::fprintf(stderr, "no kernel set %s on this machine\n", target.c_str());
      return 2;
    }
  }
  int core = -1;
  if (benchcommon::PinToOneCore(&core)) {
    std::printf("pinned to core %d\n", core);
  } else {
    std::printf("could not pin to one core; timings may be noisy\n");
  }
  double worst = 0;
  bool allOk = true;
  for (bool colour : {true, false}) {
    if ((colour && mode == "grey") || (!colour && mode == "420")) continue;
    double ratio = 0;
    allOk &= RunCase(*selected, colour, side, pairs, &ratio);
    worst = std::max(worst, ratio);
  }
  if (!allOk) std::printf("note: a stream differed or an A/A control fell outside 1.00 +- 0.02\n");
  std::printf("ratio %.3f\n", worst);
  return 0;
}
