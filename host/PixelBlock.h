#pragma once
// Host pixel blocks: one buffer of rows per band.

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <vector>

namespace tpxm {

class PixelBlock;

// The pixels of one band of a block: rows of GetColumnCount() samples.
class BandBuffer {
 public:
  BandBuffer(long columns, long rows, int bytesPerSample);
  // A band of storage shared with the other bands of its block, starting at data.
  BandBuffer(long columns, long rows, int bytesPerSample,
             boost::shared_ptr<std::vector<unsigned char>> storage, unsigned char* data);
  virtual ~BandBuffer();
  virtual long GetColumnCount() const;
  virtual long GetRowCount() const;
  virtual unsigned char* GetRowPointer(long row);

  unsigned char* Data() { return data_; }
  int BytesPerSample() const { return bytesPerSample_; }

 private:
  long columns_, rows_;
  int bytesPerSample_;
  boost::shared_ptr<std::vector<unsigned char>> storage_;
  unsigned char* data_;
};

class IPixelBlock {
 public:
  virtual ~IPixelBlock();
  virtual long GetColumnCount() const = 0;
  virtual long GetRowCount() const = 0;
  // The pixel bytes of each band, bands in order; rows packed at the column count.
  virtual std::vector<unsigned char*> GetBandBuffers() = 0;
  // Fills target with one 8-bit mask band of this block's size (255 valid, 0 masked).
  virtual void GetMask(PixelBlock* target) = 0;
};

// The host's concrete pixel block.
class PixelBlock : public IPixelBlock {
 public:
  PixelBlock();
  PixelBlock(long columns, long rows, int bandCount, int pixelType);
  ~PixelBlock() override;

  long GetColumnCount() const override;
  long GetRowCount() const override;
  std::vector<unsigned char*> GetBandBuffers() override;
  void GetMask(PixelBlock* target) override;
  // The buffer of one band; the second argument is the host's access mode (1: read).
  virtual boost::shared_ptr<BandBuffer> GetBandBuffer(int band, int mode);

  // Host side: the block's geometry and mask, as a data source fills them.
  void Resize(long columns, long rows, int bandCount, int pixelType);
  int PixelType() const { return pixelType_; }
  int BandCount() const { return static_cast<int>(bands_.size()); }
  // The bands lie in one allocation, each this many bytes after the one before,
  // so that a reader can fill them all with one call.
  size_t BandSpacing() const { return bandSpacing_; }
  // The mask band (created on first use, all valid).
  BandBuffer& MaskBuffer();
  // Every pixel valid, with no mask band held: GetMask fills 255.
  void ClearMask();
  bool HasMask() const { return static_cast<bool>(mask_); }

 private:
  long columns_ = 0, rows_ = 0;
  int pixelType_ = 0;
  size_t bandSpacing_ = 0;
  std::vector<boost::shared_ptr<BandBuffer>> bands_;
  boost::shared_ptr<BandBuffer> mask_;
};

}  // namespace tpxm
