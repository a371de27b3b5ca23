// The pixel work on one strip (MCU row): colour conversion with the
// downsampling of chroma, edge padding, transform and Huffman coding.

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "jpeg/CJPEGEncoder.h"

namespace {

// Where a block of the MCU lies in the strip: at + x · advance in MCU x,
// with its row step and quantisation table.
struct McuBlockSource {
  const uint8_t* at;
  std::ptrdiff_t advance;
  int step;
  const jpegk::ForwardQuantTable* table;
};

// The pairs BlockTransformer makes of a unit of one or two MCUs in a row,
// when it pairs each block of the unit with another of it: the pairs then
// recur from unit to unit, and a run of MCUs is transformed from them with
// no pairing block by block.
class PairPlan {
 public:
  // The plan for MCUs of count blocks, given in transform order, or none
  // (UnitMcus 0) when neither unit pairs every block.
  PairPlan(const McuBlockSource* blocks, int count) {
    for (int mcus = 1; mcus <= 2; ++mcus) {
      if (Make(blocks, count, mcus)) return;
    }
    unitMcus_ = 0;
    pairCount_ = 0;
  }

  int UnitMcus() const { return unitMcus_; }
  int PairCount() const { return pairCount_; }

  // Writes the pairs of the unit from MCU x on (x a multiple of UnitMcus);
  // returns their number.
  int Fill(int x, jpegk::BlockPair* out) const {
    const std::ptrdiff_t unit = x / unitMcus_;
    for (int i = 0; i < pairCount_; ++i) {
      const Pair& p = pairs_[i];
      out[i] = {p.first + unit * p.firstAdvance, p.second + unit * p.secondAdvance, p.step, p.table};
    }
    return pairCount_;
  }

 private:
  struct Pair {
    const uint8_t* first;
    const uint8_t* second;
    std::ptrdiff_t firstAdvance, secondAdvance;  // from unit to unit
    int step;
    const jpegk::ForwardQuantTable* table;
  };

  // Pairs the blocks of mcus MCUs as BlockTransformer::Add would: each
  // block with the next when both have the same step and table.
  bool Make(const McuBlockSource* blocks, int count, int mcus) {
    unitMcus_ = mcus;
    pairCount_ = 0;
    const McuBlockSource* pending = nullptr;
    std::ptrdiff_t pendingShift = 0;
    for (int m = 0; m < mcus; ++m) {
      for (int b = 0; b < count; ++b) {
        const McuBlockSource& block = blocks[b];
        const std::ptrdiff_t shift = m * block.advance;
        if (pending == nullptr) {
          pending = &block;
          pendingShift = shift;
          continue;
        }
        if (block.step != pending->step || block.table != pending->table ||
            pairCount_ == jpegk::kMaxBlocksInMcu) {
          return false;
        }
        pairs_[pairCount_++] = {pending->at + pendingShift, block.at + shift, mcus * pending->advance,
                                mcus * block.advance,       block.step,       block.table};
        pending = nullptr;
      }
    }
    return pending == nullptr;
  }

  Pair pairs_[jpegk::kMaxBlocksInMcu];
  int pairCount_ = 0;
  int unitMcus_ = 0;
};

// Transforms blocks in the order given, writing their coefficients one after
// the other. Two blocks in a row with the same row step and table make a
// pair, whose two transforms overlap; the pairs go to forwardDctQuantPairs a
// run at a time.
class BlockTransformer {
 public:
  BlockTransformer(const jpegk::KernelSet* kernels, int16_t* out) : kernels_(kernels), out_(out) {}

  // Adds the pairs of plan for its unit of MCUs from MCU x on; no block may
  // be waiting for a partner.
  void AddPlanned(const PairPlan& plan, int x) {
    if (pairCount_ + plan.PairCount() > kMaxPairs) TransformPairs();
    pairCount_ += plan.Fill(x, pairs_ + pairCount_);
  }

  void Add(const uint8_t* block, int step, const jpegk::ForwardQuantTable* table) {
    if (pending_ != nullptr && step == step_ && table == table_) {
      pairs_[pairCount_++] = {pending_, block, step, table};
      pending_ = nullptr;
      if (pairCount_ == kMaxPairs) TransformPairs();
      return;
    }
    // A block left without a partner goes after the pairs before it.
    if (pending_ != nullptr) Finish();
    pending_ = block;
    step_ = step;
    table_ = table;
  }

  // Transforms the pairs and the block still waiting for a partner; returns
  // the end of the coefficients written.
  int16_t* Finish() {
    TransformPairs();
    if (pending_ != nullptr) {
      kernels_->forwardDctQuant(pending_, step_, table_, out_);
      out_ += 64;
      pending_ = nullptr;
    }
    return out_;
  }

 private:
  // Pairs go to the kernel up to 32 at a time, so that one call's set-up
  // serves many; a plan's unit has at most kMaxBlocksInMcu pairs.
  static constexpr int kMaxPairs = 32;
  static_assert(kMaxPairs >= jpegk::kMaxBlocksInMcu, "room for a planned unit");

  void TransformPairs() {
    if (pairCount_ == 0) return;
    kernels_->forwardDctQuantPairs(pairs_, pairCount_, out_);
    out_ += 128 * pairCount_;
    pairCount_ = 0;
  }

  const jpegk::KernelSet* kernels_;
  int16_t* out_;
  const uint8_t* pending_ = nullptr;
  int step_ = 0;
  const jpegk::ForwardQuantTable* table_ = nullptr;
  jpegk::BlockPair pairs_[kMaxPairs];
  int pairCount_ = 0;
};

// A chroma component at half resolution both ways, as 4:2:0 has it.
bool IsHalvedChroma(const CJPEGColorComponent& c) { return c.hFactor == 2 && c.vFactor == 2; }

}  // namespace

template <class CodeSome>
JpegStatus CJPEGEncoder::CodeRun(int count, CodeSome codeSome) {
  for (int done = 0; done < count;) {
    // Flush(kMaxCodedBlockBytes) does nothing while more room is free.
    if (bitStream.position > bitStream.capacity ||
        bitStream.capacity - bitStream.position <= jpegk::kMaxCodedBlockBytes) {
      const JpegStatus status = bitStream.Flush(jpegk::kMaxCodedBlockBytes);
      if (status != JpegStatus::Ok) return status;
    }
    const int coded = codeSome(done);
    if (coded == 0) return JpegStatus::IppError;
    done += coded;
  }
  return JpegStatus::Ok;
}

JpegStatus CJPEGEncoder::ConvertStripColours(int mcuRow, int thread) {
  if (thread < 0 || thread >= threadCount) return JpegStatus::BadParameter;
  const bool grey = sourceColour == JpegColour::Gray && jpegColour == JpegColour::Gray;
  const bool colour = sourceColour == JpegColour::Rgb && jpegColour == JpegColour::YCbCr;
  if (!grey && !colour) return JpegStatus::NoConversion;
  const int rows = StripRowCount(mcuRow);
  const size_t offset = static_cast<size_t>(thread) * components[0].ccSize;
  greyInPlace = nullptr;
  if (grey) {
    if (strip == nullptr) return JpegStatus::BadParameter;
    // A strip of whole rows that needs no padding is transformed where it lies.
    if (xPadding == 0 && rows == components[0].ccRows) {
      greyInPlace = strip;
      return JpegStatus::Ok;
    }
    const int step = components[0].ccStep;
    uint8_t* y = components[0].ccBuffer.data + offset;
    for (int r = 0; r < rows; ++r) {
      std::memcpy(y + static_cast<size_t>(r) * step, strip + static_cast<size_t>(r) * lineStep, width);
    }
    return JpegStatus::Ok;
  }
  if (stripPlanes[0] == nullptr || stripPlanes[1] == nullptr || stripPlanes[2] == nullptr) {
    return JpegStatus::BadParameter;
  }
  // Y into its ccBuffer, Cb and Cr straight into their ssBuffers at half
  // resolution: the full-resolution chroma is never stored. Rows below the
  // image repeat its last row, columns right of it its last column.
  CJPEGColorComponent& luma = components[0];
  const CJPEGColorComponent& blue = components[1];
  const CJPEGColorComponent& red = components[2];
  if (componentCount != 3 || !IsHalvedChroma(blue) || !IsHalvedChroma(red) || luma.ccRows % 2 != 0) {
    return JpegStatus::BadParameter;
  }
  uint8_t* const y = luma.ccBuffer.data + offset;
  uint8_t* const cb = blue.ssBuffer.data + static_cast<size_t>(thread) * blue.ssSize;
  uint8_t* const cr = red.ssBuffer.data + static_cast<size_t>(thread) * red.ssSize;
  for (int r = 0; r < luma.ccRows; r += 2) {
    const size_t top = static_cast<size_t>(std::min(r, rows - 1)) * width;
    const size_t bottom = static_cast<size_t>(std::min(r + 1, rows - 1)) * width;
    const uint8_t* const rgb[2][3] = {
        {stripPlanes[0] + top, stripPlanes[1] + top, stripPlanes[2] + top},
        {stripPlanes[0] + bottom, stripPlanes[1] + bottom, stripPlanes[2] + bottom}};
    uint8_t* const lumaRows[2] = {y + static_cast<size_t>(r) * luma.ccStep,
                                  y + static_cast<size_t>(r + 1) * luma.ccStep};
    kernels->planarToYCbCrH2V2(rgb, width, lumaRows, blue.ssStep,
                               cb + static_cast<size_t>(r / 2) * blue.ssStep,
                               cr + static_cast<size_t>(r / 2) * red.ssStep);
  }
  return JpegStatus::Ok;
}

JpegStatus CJPEGEncoder::SubsampleStrip(int mcuRow, int thread) {
  if (thread < 0 || thread >= threadCount) return JpegStatus::BadParameter;
  for (int i = 0; i < componentCount; ++i) {
    CJPEGColorComponent& c = components[i];
    // A grey strip used where it lies is complete, and so is the chroma
    // ConvertStripColours reduced.
    if (i == 0 && greyInPlace != nullptr) continue;
    if (IsHalvedChroma(c)) continue;
    if (c.hFactor != 1 || c.vFactor != 1) return JpegStatus::BadParameter;
    uint8_t* cc = c.ccBuffer.data + static_cast<size_t>(thread) * c.ccSize;
    if (xPadding > 0) {
      for (int r = 0; r < c.ccRows; ++r) {
        uint8_t* row = cc + static_cast<size_t>(r) * c.ccStep;
        std::memset(row + width, row[width - 1], xPadding);
      }
    }
    if (mcuRow == mcuRows - 1) {
      const int valid = c.ccRows - yPadding;
      const uint8_t* last = cc + static_cast<size_t>(valid - 1) * c.ccStep;
      for (int r = valid; r < c.ccRows; ++r)
        std::memcpy(cc + static_cast<size_t>(r) * c.ccStep, last, c.ccStep);
    }
  }
  return JpegStatus::Ok;
}

const uint8_t* CJPEGEncoder::StripSamples(int component, int thread, int& step) const {
  const CJPEGColorComponent& c = components[component];
  if (component == 0 && greyInPlace != nullptr) {
    step = lineStep;
    return greyInPlace;
  }
  if (c.hFactor == 1 && c.vFactor == 1) {
    step = c.ccStep;
    return c.ccBuffer.data + static_cast<size_t>(thread) * c.ccSize;
  }
  step = c.ssStep;
  return c.ssBuffer.data + static_cast<size_t>(thread) * c.ssSize;
}

JpegStatus CJPEGEncoder::TransformStrip(int16_t* out, int thread) {
  if (thread < 0 || thread >= threadCount) return JpegStatus::BadParameter;
  // Each block of an MCU, where it lies in MCU 0 and how far it moves from
  // MCU to MCU, found once for the strip.
  McuBlockSource mcuBlocks[jpegk::kMaxBlocksInMcu];
  int mcuBlockCount = 0;
  for (int i = 0; i < componentCount; ++i) {
    const CJPEGColorComponent& c = components[i];
    int step = 0;
    const uint8_t* const samples = StripSamples(i, thread, step);
    const jpegk::ForwardQuantTable* const table = quantTables[c.quantSelector].forward;
    for (int v = 0; v < c.vSampling; ++v) {
      for (int h = 0; h < c.hSampling; ++h) {
        if (mcuBlockCount == jpegk::kMaxBlocksInMcu) return JpegStatus::BadParameter;
        mcuBlocks[mcuBlockCount++] = {samples + static_cast<size_t>(8 * v) * step + 8 * h, 8 * c.hSampling,
                                      step, table};
      }
    }
  }
  const PairPlan plan(mcuBlocks, mcuBlockCount);
  BlockTransformer transformer(kernels, out);
  int x = 0;
  if (plan.UnitMcus() > 0) {
    for (; x + plan.UnitMcus() <= mcusPerRow; x += plan.UnitMcus()) transformer.AddPlanned(plan, x);
  }
  for (; x < mcusPerRow; ++x) {
    for (int b = 0; b < mcuBlockCount; ++b) {
      const McuBlockSource& block = mcuBlocks[b];
      transformer.Add(block.at + x * block.advance, block.step, block.table);
    }
  }
  transformer.Finish();
  return JpegStatus::Ok;
}

JpegStatus CJPEGEncoder::EntropyCodeStrip(const int16_t* blocks) {
  if (componentCount == 1) {
    CJPEGColorComponent& c = components[0];
    const jpegk::HuffmanCoderTable* dc = dcTables[c.dcSelector].spec;
    const jpegk::HuffmanCoderTable* ac = acTables[c.acSelector].spec;
    return CodeRun(mcusPerRow, [&](int done) {
      return kernels->encodeBlocks(blocks + 64 * done, mcusPerRow - done, bitStream.buffer,
                                   bitStream.capacity, &bitStream.position, &c.lastDc, dc, ac,
                                   huffmanState.state);
    });
  }
  // Each block of an MCU with its component's tables and predictor.
  jpegk::McuCoding mcu{};
  for (int i = 0; i < componentCount; ++i) {
    CJPEGColorComponent& c = components[i];
    for (int b = 0; b < c.blocksInMcu; ++b) {
      if (mcu.blockCount == jpegk::kMaxBlocksInMcu) return JpegStatus::BadParameter;
      mcu.block[mcu.blockCount++] = {dcTables[c.dcSelector].spec, acTables[c.acSelector].spec, &c.lastDc};
    }
  }
  const int count = mcusPerRow * mcu.blockCount;
  return CodeRun(count, [&](int done) {
    return kernels->encodeMcuBlocks(blocks + 64 * done, count - done, &mcu, done % mcu.blockCount,
                                    bitStream.buffer, bitStream.capacity, &bitStream.position,
                                    huffmanState.state);
  });
}

int CJPEGEncoder::StripRowCount(int mcuRow) const {
  return mcuRow == mcuRows - 1 ? mcuHeight - yPadding : stripRows;
}
