// The strip writer given strips directly: strips that do not fit the image are
// refused before a byte reaches the row or libpng.

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "png/PngCall.h"
#include "png/PngWriteError.h"
#include "png/WriteStripRows.h"
#include "tests/module/png/PngTestSupport.h"
#include "tests/support/Decode.h"

namespace {

using Strip = tamsor::raster::CreatableGridCoverageFormatTSTK::BlockRow;

// An encoder with its header written for an image of 8 × 2 pixels, and the row
// buffer EmitData would allocate.
class StripWriter : public ::testing::Test {
 protected:
  // Takes the encoder as far as the header and then does by hand what EmitData would do before its
  // first strip. No data source is attached, as the tests pass their strips in directly.
  void SetUp() override {
    ASSERT_EQ(encoder_.Open(), 0);
    ASSERT_EQ(encoder_.AttachOutput(&stream_), 0);
    ASSERT_EQ(encoder_.DescribeImage(pngtest::AlphaDescription(kWidth, kHeight, 1)), 0);
    ASSERT_EQ(encoder_.EmitHeader(), 0);
    state_ = encoder_.State();
    // Two bytes per pixel, grey and alpha, so 16 for the 8 columns.
    state_->rowBytes = kWidth * 2;
    state_->rowBuffer.reset(new unsigned char[state_->rowBytes]);
    // Measured after the header, so that a test can show a refused strip added nothing to the
    // stream. libpng may hold compressed rows back, which is why the tests look at rowsWritten as
    // well.
    headerBytes_ = stream_.Bytes().size();
  }

  // A one-band block whose samples count up from first.
  static boost::shared_ptr<tpxm::IPixelBlock> Block(long columns, long rows, unsigned char first) {
    auto block = boost::make_shared<tpxm::PixelBlock>(columns, rows, 1, tgrid::PixelTypeU8);
    unsigned char* samples = block->GetBandBuffers().at(0);
    // The samples run on from row to row and wrap past 255. A block of 3 columns and 1 row from
    // 200 holds 200, 201, 202.
    for (long i = 0; i < columns * rows; ++i) samples[i] = static_cast<unsigned char>(first + i);
    return block;
  }

  static const int kWidth = 8;
  static const int kHeight = 2;
  // Declared before encoder_ and so destroyed after it, because the encoder is given its address.
  testsupport::MemoryStream stream_;
  UIC::PNGEncoder encoder_;
  UIC::CPNGEncoderState* state_ = nullptr;
  size_t headerBytes_ = 0;
};

TEST_F(StripWriter, EmptyStripWritesNoRow) {
  EXPECT_NO_THROW(UIC::WriteStripRows(*state_, Strip(), 0));
  EXPECT_EQ(state_->rowsWritten, 0u);
  EXPECT_EQ(stream_.Bytes().size(), headerBytes_);
}

TEST_F(StripWriter, StripsThatDoNotCoverTheWidthAreRefused) {
  struct Case {
    const char* name;
    std::vector<long> columns;
  };
  // The widths add up to 9, 9, 5 and 7 against an image width of 8. In the second case the first
  // block fits, so the check has to look at the sum and not at single blocks.
  const Case cases[] = {{"one block too wide", {9}},
                        {"second block runs past the row", {5, 4}},
                        {"narrower", {5}},
                        {"narrower by one", {4, 3}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Strip strip;
    for (long columns : c.columns) strip.push_back(Block(columns, 1, 10));
    // The cases share one encoder state. Each refusal must leave it as it was, or the counts
    // checked next would be off for the cases that follow.
    EXPECT_THROW(UIC::WriteStripRows(*state_, strip, 0), UIC::PngWriteError);
    EXPECT_EQ(state_->rowsWritten, 0u);
    EXPECT_EQ(stream_.Bytes().size(), headerBytes_);
  }
}

TEST_F(StripWriter, BlocksOfDifferentRowCountsAreRefused) {
  // The widths add up to 8, so the differing row counts, 1 and 2, are the sole reason to refuse
  // the strip.
  EXPECT_THROW(UIC::WriteStripRows(*state_, Strip{Block(5, 1, 0), Block(3, 2, 0)}, 0), UIC::PngWriteError);
  EXPECT_EQ(state_->rowsWritten, 0u);
}

TEST_F(StripWriter, RowsBeyondTheImageHeightAreRefused) {
  // Width and row counts agree here. What is wrong is 3 rows for an image of 2, and not even the
  // two that would fit may be written.
  EXPECT_THROW(UIC::WriteStripRows(*state_, Strip{Block(5, 3, 0), Block(3, 3, 0)}, 0), UIC::PngWriteError);
  EXPECT_EQ(state_->rowsWritten, 0u);
}

TEST_F(StripWriter, StripsOfFiveAndThreeColumnsMakeWholeRows) {
  UIC::WriteStripRows(*state_, Strip{Block(5, 1, 0), Block(3, 1, 100)}, 0);
  UIC::WriteStripRows(*state_, Strip{Block(5, 1, 50), Block(3, 1, 200)}, 1);
  EXPECT_EQ(state_->rowsWritten, 2u);
  // EmitData is not used here, so the test ends the stream itself. Without the IEND chunk this
  // writes, the PNG would be incomplete for the decoder.
  ASSERT_TRUE(UIC::PngCall(state_->png, png_write_end, state_->info));
  const testsupport::DecodedImage decoded = testsupport::DecodePng(stream_.Bytes());
  ASSERT_EQ(decoded.error, "");
  // Row 0 is 0 to 4 from the first block, then 100 to 102 from the second; row 1 is 50 to 54, then
  // 200 to 202. Each sample is followed by alpha 255, as the blocks were given no mask.
  const std::vector<uint8_t> want = {0,   255, 1,   255, 2,   255, 3,   255, 4,   255, 100,
                                     255, 101, 255, 102, 255, 50,  255, 51,  255, 52,  255,
                                     53,  255, 54,  255, 200, 255, 201, 255, 202, 255};
  EXPECT_EQ(decoded.pixels, want);
}

}  // namespace
