// The pixel work on one strip (MCU row): colour conversion, edge padding,
// downsampling, transform and Huffman coding.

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
  // A colour scan's run of eight 4:2:0 MCUs makes 24 pairs, a grey run 16;
  // a plan's unit has at most kMaxBlocksInMcu pairs.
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

}  // namespace

int CJPEGEncoder::ConvertStripColours(int mcuRow, int thread) {
  if (thread < 0 || thread >= threadCount) return JpegStatus::BadParameter;
  const bool grey = sourceColour == JpegColour::Gray && jpegColour == JpegColour::Gray;
  const bool colour = sourceColour == JpegColour::Rgb && jpegColour == JpegColour::YCbCr;
  if (!grey && !colour) return JpegStatus::NoConversion;
  if (strip == nullptr) return JpegStatus::BadParameter;
  const int rows = StripRowCount(mcuRow);
  const int step = components[0].ccStep;
  const size_t offset = static_cast<size_t>(thread) * components[0].ccSize;
  if (grey) {
    uint8_t* y = components[0].ccBuffer.data + offset;
    for (int r = 0; r < rows; ++r) {
      std::memcpy(y + static_cast<size_t>(r) * step, strip + static_cast<size_t>(r) * lineStep, width);
    }
  } else {
    kernels->rgbToYCbCr(strip, lineStep, width, rows, components[0].ccBuffer.data + offset,
                        components[1].ccBuffer.data + offset, components[2].ccBuffer.data + offset, step);
  }
  return JpegStatus::Ok;
}

int CJPEGEncoder::ConvertStripPlanes(const uint8_t* const planes[3], int mcuRow) {
  if (sourceColour != JpegColour::Rgb || jpegColour != JpegColour::YCbCr) return JpegStatus::NoConversion;
  const int rows = StripRowCount(mcuRow);
  kernels->planarToYCbCr(planes[0], planes[1], planes[2], width, width, rows, components[0].ccBuffer.data,
                         components[1].ccBuffer.data, components[2].ccBuffer.data, components[0].ccStep);
  return JpegStatus::Ok;
}

int CJPEGEncoder::SubsampleStrip(int mcuRow, int thread) {
  return PadAndDownsampleStrip(mcuRow, thread, true);
}

int CJPEGEncoder::PadAndDownsampleStrip(int mcuRow, int thread, bool copyFullResolution) {
  if (thread < 0 || thread >= threadCount) return JpegStatus::BadParameter;
  for (int i = 0; i < componentCount; ++i) {
    CJPEGColorComponent& c = components[i];
    uint8_t* cc = c.ccBuffer.data + static_cast<size_t>(thread) * c.ccSize;
    uint8_t* ss = c.ssBuffer.data + static_cast<size_t>(thread) * c.ssSize;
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
    if (c.hFactor == 1 && c.vFactor == 1) {
      if (copyFullResolution) std::memcpy(ss, cc, c.ccSize);
    } else if (c.hFactor == 2 && c.vFactor == 2) {
      for (int r = 0; r + 1 < c.ccRows; r += 2) {
        const uint8_t* row0 = cc + static_cast<size_t>(r) * c.ccStep;
        kernels->downsampleH2V2(row0, row0 + c.ccStep, c.ccStep, ss + static_cast<size_t>(r / 2) * c.ssStep);
      }
    } else {
      return JpegStatus::BadParameter;
    }
  }
  return JpegStatus::Ok;
}

int CJPEGEncoder::TransformStrip(int16_t* out, int thread) {
  if (thread < 0 || thread >= threadCount) return JpegStatus::BadParameter;
  BlockTransformer transformer(kernels, out);
  for (int x = 0; x < mcusPerRow; ++x) {
    for (int i = 0; i < componentCount; ++i) {
      const CJPEGColorComponent& c = components[i];
      const jpegk::ForwardQuantTable* table = quantTables[c.quantSelector].forward;
      const uint8_t* ss = c.ssBuffer.data + static_cast<size_t>(thread) * c.ssSize;
      for (int v = 0; v < c.vSampling; ++v) {
        for (int h = 0; h < c.hSampling; ++h) {
          transformer.Add(ss + static_cast<size_t>(8 * v) * c.ssStep + 8 * (c.hSampling * x + h), c.ssStep,
                          table);
        }
      }
    }
  }
  transformer.Finish();
  return JpegStatus::Ok;
}

int CJPEGEncoder::EntropyCodeStrip(const int16_t* blocks) {
  for (int x = 0; x < mcusPerRow; ++x) {
    for (int i = 0; i < componentCount; ++i) {
      CJPEGColorComponent& c = components[i];
      const jpegk::HuffmanCoderTable* dc = dcTables[c.dcSelector].spec;
      const jpegk::HuffmanCoderTable* ac = acTables[c.acSelector].spec;
      for (int b = 0; b < c.blocksInMcu; ++b) {
        // Room for the worst case of a block, so that the coder never runs out.
        int status = bitStream.Flush(jpegk::kMaxCodedBlockBytes);
        if (status != JpegStatus::Ok) return status;
        status = kernels->encodeBlock(blocks, bitStream.buffer, bitStream.capacity, &bitStream.position,
                                      &c.lastDc, dc, ac, huffmanState.state);
        if (status != 0) return JpegStatus::IppError;
        blocks += 64;
      }
    }
  }
  return JpegStatus::Ok;
}

int CJPEGEncoder::EncodeStrip(int16_t* blocks, int thread) {
  if (thread < 0 || thread >= threadCount) return JpegStatus::BadParameter;
  // Runs of MCUs are transformed, then coded in one call: a grey scan's
  // blocks with one set of tables, a colour scan's in the order of its MCUs,
  // each with its component's tables. Every run reuses the start of the
  // coefficient buffer, so that its coefficients are still in the first-level
  // cache when they are coded and the strip's other buffers keep the rest.
  constexpr int kGreyRun = 32;
  constexpr int kColourRun = 8;
  // A planned unit of one or two MCUs starts every run.
  static_assert(kGreyRun % 2 == 0 && kColourRun % 2 == 0, "runs of whole units");
  const int run = componentCount == 1 ? kGreyRun : kColourRun;
  // Each block of an MCU with its tables and predictor, and where it lies
  // for this strip, found once.
  jpegk::McuCoding mcu{};
  McuBlockSource mcuBlocks[jpegk::kMaxBlocksInMcu];
  int mcuBlockCount = 0;
  for (int i = 0; i < componentCount; ++i) {
    CJPEGColorComponent& c = components[i];
    for (int b = 0; b < c.blocksInMcu && mcu.blockCount < jpegk::kMaxBlocksInMcu; ++b) {
      mcu.block[mcu.blockCount++] = {dcTables[c.dcSelector].spec, acTables[c.acSelector].spec, &c.lastDc};
    }
    const bool fullResolution = c.hFactor == 1 && c.vFactor == 1;
    const bool inPlace = componentCount == 1 && greyInPlace != nullptr;
    const uint8_t* const samples = inPlace ? greyInPlace
                                   : fullResolution
                                       ? c.ccBuffer.data + static_cast<size_t>(thread) * c.ccSize
                                       : c.ssBuffer.data + static_cast<size_t>(thread) * c.ssSize;
    const int step = inPlace ? lineStep : fullResolution ? c.ccStep : c.ssStep;
    const jpegk::ForwardQuantTable* const table = quantTables[c.quantSelector].forward;
    for (int v = 0; v < c.vSampling; ++v) {
      for (int h = 0; h < c.hSampling && mcuBlockCount < jpegk::kMaxBlocksInMcu; ++h) {
        mcuBlocks[mcuBlockCount++] = {samples + static_cast<size_t>(8 * v) * step + 8 * h, 8 * c.hSampling,
                                      step, table};
      }
    }
  }
  const PairPlan plan(mcuBlocks, mcuBlockCount);
  for (int first = 0; first < mcusPerRow; first += run) {
    const int end = std::min(mcusPerRow, first + run);
    BlockTransformer transformer(kernels, blocks);
    int x = first;
    if (plan.UnitMcus() > 0) {
      for (; x + plan.UnitMcus() <= end; x += plan.UnitMcus()) transformer.AddPlanned(plan, x);
    }
    for (; x < end; ++x) {
      for (int b = 0; b < mcuBlockCount; ++b) {
        const McuBlockSource& block = mcuBlocks[b];
        transformer.Add(block.at + x * block.advance, block.step, block.table);
      }
    }
    int16_t* const out = transformer.Finish();
    if (componentCount == 1) {
      const int status = CodeBlockRun(components[0], blocks, end - first);
      if (status != JpegStatus::Ok) return status;
      continue;
    }
    const int status = CodeMcuRun(mcu, blocks, static_cast<int>((out - blocks) / 64));
    if (status != JpegStatus::Ok) return status;
  }
  return JpegStatus::Ok;
}

int CJPEGEncoder::StripRowCount(int mcuRow) const {
  return mcuRow == mcuRows - 1 ? mcuHeight - yPadding : stripRows;
}

template <class CodeSome>
int CJPEGEncoder::CodeRun(int count, CodeSome codeSome) {
  for (int done = 0; done < count;) {
    // Flush(kMaxCodedBlockBytes) does nothing while more room is free.
    if (bitStream.position > bitStream.capacity ||
        bitStream.capacity - bitStream.position <= jpegk::kMaxCodedBlockBytes) {
      const int status = bitStream.Flush(jpegk::kMaxCodedBlockBytes);
      if (status != JpegStatus::Ok) return status;
    }
    const int coded = codeSome(done);
    if (coded == 0) return JpegStatus::IppError;
    done += coded;
  }
  return JpegStatus::Ok;
}

int CJPEGEncoder::CodeBlockRun(CJPEGColorComponent& c, const int16_t* blocks, int count) {
  const jpegk::HuffmanCoderTable* dc = dcTables[c.dcSelector].spec;
  const jpegk::HuffmanCoderTable* ac = acTables[c.acSelector].spec;
  return CodeRun(count, [&](int done) {
    return kernels->encodeBlocks(blocks + 64 * done, count - done, bitStream.buffer, bitStream.capacity,
                                 &bitStream.position, &c.lastDc, dc, ac, huffmanState.state);
  });
}

int CJPEGEncoder::CodeMcuRun(const jpegk::McuCoding& mcu, const int16_t* blocks, int count) {
  return CodeRun(count, [&](int done) {
    return kernels->encodeMcuBlocks(blocks + 64 * done, count - done, &mcu, done % mcu.blockCount,
                                    bitStream.buffer, bitStream.capacity, &bitStream.position,
                                    huffmanState.state);
  });
}
