// The Huffman block coder of the selected kernel set against the scalar
// reference, on the coefficients of a photo-like picture at quality 87.
//
//   bench_huffman [420|grey|both] [--pairs N] [--side N]
//
// The blocks are transformed once (scalar kernels) and then coded the way the
// engine codes them: a colour picture MCU by MCU (four Y blocks in one call,
// then Cb and Cr one block each), a grey one in runs of 32 blocks. Each case:
// 3 warm-ups, then interleaved pairs pinned to one core; the median per-pair
// ratio selected / scalar, ns per block of each, an A/A control (selected
// against itself), and a check that both streams are byte-identical. The last
// line is `ratio <worst>`.

#include <algorithm>
#include <cmath>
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
    jpegk::BuildHuffmanCoderTable(jpegbase::kDcLuminance.bits, jpegbase::kDcLuminance.values, &dcLuma);
    jpegk::BuildHuffmanCoderTable(jpegbase::kAcLuminance.bits, jpegbase::kAcLuminance.values, &acLuma);
    jpegk::BuildHuffmanCoderTable(jpegbase::kDcChrominance.bits, jpegbase::kDcChrominance.values, &dcChroma);
    jpegk::BuildHuffmanCoderTable(jpegbase::kAcChrominance.bits, jpegbase::kAcChrominance.values, &acChroma);
  }
};

// One call of encodeBlocks: count blocks from first with one component's tables.
struct Call {
  int first;
  int count;
  int component;
};

// The coefficient blocks of a picture and the calls that code them in the
// engine's order.
struct Workload {
  std::vector<int16_t> blocks;
  std::vector<Call> calls;
};

Workload MakeWorkload(bool colour, int side) {
  CJPEGEncoderQuantTable luma, chroma;
  luma.InitFromBase(0, jpegbase::kLuminanceQuant, kQuality);
  chroma.InitFromBase(1, jpegbase::kChrominanceQuant, kQuality);
  const benchcommon::PhotoImage image =
      benchcommon::MakePhotoImage(side, side, colour ? 3 : 1, benchcommon::Detail::Medium);
  Workload work;
  const int blocksPerRow = side / 8;
  if (!colour) {
    work.blocks = PlaneBlocks(image.bands[0], side, side, luma.forward);
    const int count = static_cast<int>(work.blocks.size() / 64);
    for (int first = 0; first < count; first += 32) work.calls.push_back({first, std::min(32, count - first), 0});
    return work;
  }
  const jpegk::KernelSet& scalar = jpegk::ScalarKernels();
  std::vector<uint8_t> y(static_cast<size_t>(side) * side), cb(y.size()), cr(y.size());
  scalar.planarToYCbCr(image.bands[0].data(), image.bands[1].data(), image.bands[2].data(), side, side, side,
                       y.data(), cb.data(), cr.data(), side);
  const int half = side / 2;
  std::vector<uint8_t> cbHalf(static_cast<size_t>(half) * half), crHalf(cbHalf.size());
  for (int row = 0; row < half; ++row) {
    const size_t in = static_cast<size_t>(2 * row) * side;
    scalar.downsampleH2V2(cb.data() + in, cb.data() + in + side, side, cbHalf.data() + row * half);
    scalar.downsampleH2V2(cr.data() + in, cr.data() + in + side, side, crHalf.data() + row * half);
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
      const int first = static_cast<int>(work.blocks.size() / 64);
      for (int v = 0; v < 2; ++v) {
        for (int h = 0; h < 2; ++h) append(yBlocks, (2 * my + v) * blocksPerRow + 2 * mx + h);
      }
      append(cbBlocks, my * mcusPerRow + mx);
      append(crBlocks, my * mcusPerRow + mx);
      work.calls.push_back({first, 4, 0});
      work.calls.push_back({first + 4, 1, 1});
      work.calls.push_back({first + 5, 1, 2});
    }
  }
  return work;
}

// Codes the whole workload into stream, flushing as the engine does when the
// room runs short; returns the stream length.
size_t CodeAll(const jpegk::KernelSet& set, const Workload& work, const Tables& tables, std::vector<uint8_t>& out) {
  jpegk::HuffmanCoderState state;
  jpegk::ResetHuffmanCoderState(&state);
  int16_t lastDc[3] = {0, 0, 0};
  int position = 0;
  const int capacity = static_cast<int>(out.size());
  for (const Call& call : work.calls) {
    const bool luma = call.component == 0;
    const int coded = set.encodeBlocks(work.blocks.data() + 64 * static_cast<size_t>(call.first), call.count,
                                       out.data(), capacity, &position, &lastDc[call.component],
                                       luma ? &tables.dcLuma : &tables.dcChroma,
                                       luma ? &tables.acLuma : &tables.acChroma, &state);
    if (coded != call.count) return 0;
  }
  set.flushBits(out.data(), capacity, &position, &state);
  return static_cast<size_t>(position);
}

bool RunCase(bool colour, int side, int pairs, double* ratio) {
  const Workload work = MakeWorkload(colour, side);
  const Tables tables;
  const jpegk::KernelSet& scalar = jpegk::ScalarKernels();
  const jpegk::KernelSet& selected = jpegk::SelectKernels();
  const size_t blockCount = work.blocks.size() / 64;
  std::vector<uint8_t> scalarOut(blockCount * 600 + 4096), selectedOut(scalarOut.size());
  const size_t scalarSize = CodeAll(scalar, work, tables, scalarOut);
  const size_t selectedSize = CodeAll(selected, work, tables, selectedOut);
  const bool identical = scalarSize != 0 && scalarSize == selectedSize &&
                         std::equal(scalarOut.begin(), scalarOut.begin() + scalarSize, selectedOut.begin());
  std::printf("case %s %dx%d q%d: %zu blocks, %zu calls, %.1f bits per block, streams %s\n",
              colour ? "RGB->4:2:0" : "grey", side, side, kQuality, blockCount, work.calls.size(),
              8.0 * scalarSize / blockCount, identical ? "identical" : "DIFFER");

  const auto runSelected = [&] { CodeAll(selected, work, tables, selectedOut); };
  const auto runScalar = [&] { CodeAll(scalar, work, tables, scalarOut); };
  const benchcommon::PairStatistics stats = benchcommon::TimePairs(runSelected, runScalar, pairs);
  const benchcommon::PairStatistics control = benchcommon::TimePairs(runSelected, runSelected, pairs);
  const bool controlOk = std::fabs(control.medianRatio - 1.0) <= 0.02;
  std::printf("  %s %.2f ns/block, scalar %.2f ns/block\n", selected.target,
              stats.medianSecondsA * 1e9 / blockCount, stats.medianSecondsB * 1e9 / blockCount);
  std::printf("  %d pairs: median ratio %s/scalar %.3f, min %.3f, max %.3f\n", stats.pairs, selected.target,
              stats.medianRatio, stats.minRatio, stats.maxRatio);
  std::printf("  A/A control: median %.3f, min %.3f, max %.3f: %s\n", control.medianRatio, control.minRatio,
              control.maxRatio, controlOk ? "ok" : "OUTSIDE 1.00 +- 0.02, this case does not count");
  *ratio = stats.medianRatio;
  return identical && controlOk;
}

int Usage() {
  std::fprintf(stderr, "usage: bench_huffman [420|grey|both] [--pairs N] [--side N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = "both";
  int pairs = 31;
  int side = 1024;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--pairs" && i + 1 < argc) {
      pairs = std::atoi(argv[++i]);
      if (pairs < 1) return Usage();
    } else if (arg == "--side" && i + 1 < argc) {
      side = std::atoi(argv[++i]);
      if (side < 16 || side % 16 != 0) return Usage();
    } else if (arg == "420" || arg == "grey" || arg == "both") {
      mode = arg;
    } else {
      return Usage();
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
    allOk &= RunCase(colour, side, pairs, &ratio);
    worst = std::max(worst, ratio);
  }
  if (!allOk) std::printf("note: a stream differed or an A/A control fell outside 1.00 +- 0.02\n");
  std::printf("ratio %.3f\n", worst);
  return 0;
}
