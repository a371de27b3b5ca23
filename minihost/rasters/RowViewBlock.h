#pragma once
// A pixel block that can show rows held elsewhere: a source's read of whole
// rows points it at them, with no copy; any other read fills the block's own
// buffers. Readers only read what a read gave them, until their next read.

#include <boost/make_shared.hpp>
#include <utility>
#include <vector>

#include "host/PixelBlock.h"

namespace minihost {

class RowViewBlock : public tpxm::PixelBlock {
 public:
  using tpxm::PixelBlock::PixelBlock;

  // Band b shows the rows from rows[b] on; empty: the block's own buffers.
  void Show(std::vector<unsigned char*> rows) { shown_ = std::move(rows); }

  std::vector<unsigned char*> GetBandBuffers() override {
    return shown_.empty() ? tpxm::PixelBlock::GetBandBuffers() : shown_;
  }
  boost::shared_ptr<tpxm::BandBuffer> GetBandBuffer(int band, int mode) override {
    boost::shared_ptr<tpxm::BandBuffer> own = tpxm::PixelBlock::GetBandBuffer(band, mode);
    if (shown_.empty()) return own;
    return boost::make_shared<tpxm::BandBuffer>(
        own->GetColumnCount(), own->GetRowCount(), own->BytesPerSample(),
        boost::shared_ptr<std::vector<unsigned char>>(), shown_[band]);
  }
  void GetMask(tpxm::PixelBlock* target) override {
    // The mask replaces the bands of a block that receives its own mask.
    if (target == this) shown_.clear();
    tpxm::PixelBlock::GetMask(target);
  }

 private:
  std::vector<unsigned char*> shown_;
};

}  // namespace minihost
