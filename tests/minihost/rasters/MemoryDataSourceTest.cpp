/*
 * Checks a raster held in memory that hands its pixels to callers through pixel blocks, and the
 * block class itself. Most tests build a small source with distinct samples, create a block from
 * it, read an area into the block and then look at the band buffers and the mask. Areas may reach
 * past the right and bottom edges, where the last column and row are repeated. A block may point
 * into the raster's own memory after a read, so several checks compare addresses or make sure the
 * raster kept its samples. The source also records its calls and can be told to throw, which is
 * tested here too.
 */
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <cstring>
#include <vector>

#include "host/TerrException.h"
#include "minihost/rasters/MemoryDataSource.h"

namespace {

using tamsor::raster::GridBoundary;

// 5 × 3 pixels, two bands, every sample different: band·100 + row·10 + column.
// The mask hides column 4 of row 2 and column 0 of row 0.
boost::shared_ptr<minihost::MemoryDataSource> Asymmetric() {
  auto source = boost::make_shared<minihost::MemoryDataSource>(5, 3, 2);
  for (int band = 0; band < 2; ++band) {
    for (long y = 0; y < 3; ++y) {
      for (long x = 0; x < 5; ++x)
        source->SetPixel(band, x, y, static_cast<uint8_t>(band * 100 + y * 10 + x));
    }
  }
  // One byte per pixel, row by row, 255 for valid and 0 for hidden; column 4 of row 2 is index 2 *
  // 5 + 4 = 14, the last one.
  std::vector<uint8_t> mask(15, 255);
  mask[2 * 5 + 4] = 0;
  mask[0] = 0;
  source->SetMask(mask);
  return source;
}

// Copies of what one read delivered, which stay valid once the block is gone.
struct Read {
  std::vector<std::vector<uint8_t>> bands;
  std::vector<uint8_t> mask;
};

// Both corners belong to the area, so columns 3 to 6 make a block 4 wide. The copy takes one byte
// per pixel and so suits 8-bit sources only.
Read ReadArea(minihost::MemoryDataSource& source, long x0, long y0, long x1, long y1) {
  boost::shared_ptr<tpxm::IPixelBlock> block = source.CreatePixelBlock(x1 - x0 + 1, y1 - y0 + 1, 3);
  source.ReadPixelBlock(0, GridBoundary(x0, y0, x1, y1, boost::shared_ptr<tamsor::raster::GridCRS>()),
                        *block);
  const size_t size = static_cast<size_t>(block->GetColumnCount() * block->GetRowCount());
  Read read;
  for (unsigned char* data : block->GetBandBuffers()) read.bands.emplace_back(data, data + size);
  // The mask goes into a block of its own, because a block that receives its own mask gives up its
  // bands.
  tpxm::PixelBlock mask;
  block->GetMask(&mask);
  EXPECT_EQ(mask.GetColumnCount(), block->GetColumnCount());
  EXPECT_EQ(mask.GetRowCount(), block->GetRowCount());
  EXPECT_EQ(mask.BandCount(), 1);
  read.mask.assign(mask.GetBandBuffers()[0], mask.GetBandBuffers()[0] + size);
  return read;
}

TEST(MemoryDataSource, ReadsAreasAndClampsBeyondTheLastRowAndColumn) {
  auto source = Asymmetric();
  struct Case {
    const char* name;
    long x0, y0, x1, y1;
    std::vector<uint8_t> band1;
    std::vector<uint8_t> mask;
  };
  // Traced for "right of the image": columns 3 and 4 of row 1 give 113 and 114, and columns 5 and
  // 6 repeat 114. The mask is clamped in the same way: "below the image" repeats the hidden pixel
  // of row 2 for rows 3 and 4, hence 255, 0, 0, 0.
  const Case cases[] = {
      {"inside", 1, 0, 3, 1, {101, 102, 103, 111, 112, 113}, {255, 255, 255, 255, 255, 255}},
      {"right of the image", 3, 1, 6, 1, {113, 114, 114, 114}, {255, 255, 255, 255}},
      {"below the image", 4, 1, 4, 4, {114, 124, 124, 124}, {255, 0, 0, 0}},
      {"both", 3, 2, 5, 3, {123, 124, 124, 123, 124, 124}, {255, 0, 0, 255, 0, 0}},
      {"whole image", 0, 0, 4, 0, {100, 101, 102, 103, 104}, {0, 255, 255, 255, 255}},
  };
  for (const Case& c : cases) {
    const Read read = ReadArea(*source, c.x0, c.y0, c.x1, c.y1);
    ASSERT_EQ(read.bands.size(), 2u) << c.name;
    EXPECT_EQ(read.bands[1], c.band1) << c.name;
    for (size_t i = 0; i < c.band1.size(); ++i) EXPECT_EQ(read.bands[0][i] + 100, c.band1[i]) << c.name << i;
    EXPECT_EQ(read.mask, c.mask) << c.name;
  }
  // The areas are logged as they were asked for, not as clamped: the second case keeps its last
  // column 6 although the image ends at column 4.
  ASSERT_EQ(source->ReadAreas().size(), 5u);
  EXPECT_EQ(source->ReadAreas()[1].FirstColumn(), 3);
  EXPECT_EQ(source->ReadAreas()[1].LastColumn(), 6);
  EXPECT_EQ(source->ReadPixelBlockCalls(), 5);
  EXPECT_EQ(source->CreatePixelBlockCalls(), 5);
}

// One block read again and again, as the JPEG scan reads its strips: whole
// image rows are shown where the raster holds them (through both ways of
// asking for the bands), and a read past the last row fills the block's own
// buffers, clamped, leaving the raster as it was.
TEST(MemoryDataSource, WholeRowsAreShownWithoutACopyAndOtherReadsAreFilled) {
  auto source = Asymmetric();
  const std::vector<uint8_t> before = source->Band(1);
  boost::shared_ptr<tpxm::IPixelBlock> block = source->CreatePixelBlock(5, 2, 3);
  auto& pixels = dynamic_cast<tpxm::PixelBlock&>(*block);
  // Reads two full-width rows from y0 into the same block each time, so what one read leaves
  // behind is there for the next.
  const auto read = [&](long y0) {
    source->ReadPixelBlock(0, GridBoundary(0, y0, 4, y0 + 1, boost::shared_ptr<tamsor::raster::GridCRS>()),
                           *block);
  };
  read(1);
  for (int band = 0; band < 2; ++band) {
    // The block starts at image row 1, which is 5 bytes into the band; its row 1 is image row 2,
    // 10 bytes in.
    EXPECT_EQ(block->GetBandBuffers()[band], source->Band(band).data() + 5) << band;
    EXPECT_EQ(pixels.GetBandBuffer(band, 1)->GetRowPointer(1), source->Band(band).data() + 10) << band;
  }
  tpxm::PixelBlock mask;
  block->GetMask(&mask);
  EXPECT_EQ(mask.GetBandBuffers()[0][9], 0);  // column 4 of row 2

  // Row 3 does not exist, so row 2 has to appear twice and the rows can no longer be shown in
  // place.
  read(2);
  const std::vector<uint8_t> band1(block->GetBandBuffers()[1], block->GetBandBuffers()[1] + 10);
  EXPECT_EQ(band1, std::vector<uint8_t>({120, 121, 122, 123, 124, 120, 121, 122, 123, 124}));
  EXPECT_NE(pixels.GetBandBuffer(1, 1)->GetRowPointer(0), source->Band(1).data() + 10);
  // After read(1) the block pointed into the raster. Had the clamped rows been written through
  // those pointers, rows 1 and 2 of the band would have changed.
  EXPECT_EQ(source->Band(1), before);

  // A block that receives its own mask holds the mask, not the rows shown.
  read(0);
  block->GetMask(&pixels);
  EXPECT_EQ(block->GetBandBuffers().size(), 1u);
  EXPECT_EQ(block->GetBandBuffers()[0][0], 0);
  EXPECT_EQ(source->Band(0)[0], 0);
  // This is the telling check: a mask written into the rows shown would have left 255 here, while
  // sample 0 is 0 either way.
  EXPECT_EQ(source->Band(0)[1], 1);
}

TEST(MemoryDataSource, WithoutMaskEveryPixelIsValid) {
  minihost::MemoryDataSource source(2, 2, 1);
  // The area is one column and one row larger than the image, so the nine values include repeated
  // pixels.
  EXPECT_EQ(ReadArea(source, 0, 0, 2, 2).mask, std::vector<uint8_t>(9, 255));

  // A block that last held a hidden pixel holds none after a read without mask.
  auto masked = Asymmetric();
  minihost::MemoryDataSource unmasked(5, 3, 2);
  boost::shared_ptr<tpxm::IPixelBlock> block = masked->CreatePixelBlock(5, 1, 3);
  const GridBoundary firstRow(0, 0, 4, 0, boost::shared_ptr<tamsor::raster::GridCRS>());
  // The order matters: this read leaves a 0 for column 0 in the block's mask, which the unmasked
  // read must set back to 255.
  masked->ReadPixelBlock(0, firstRow, *block);
  unmasked.ReadPixelBlock(0, firstRow, *block);
  tpxm::PixelBlock mask;
  block->GetMask(&mask);
  EXPECT_EQ(std::vector<uint8_t>(mask.GetBandBuffers()[0], mask.GetBandBuffers()[0] + 5),
            std::vector<uint8_t>(5, 255));
}

TEST(MemoryDataSource, SixteenBitSamplesClampWhole) {
  minihost::MemoryDataSource source(2, 1, 1, tgrid::PixelTypeU16);
  const uint8_t samples[] = {0x01, 0x02, 0x03, 0x04};
  // The samples are set and compared as bytes, so the result does not depend on the machine's byte
  // order.
  std::memcpy(source.Band(0).data(), samples, 4);
  boost::shared_ptr<tpxm::IPixelBlock> block = source.CreatePixelBlock(3, 2, tgrid::PixelTypeU16);
  source.ReadPixelBlock(0, GridBoundary(0, 0, 2, 1, {}), *block);
  const uint8_t* data = block->GetBandBuffers()[0];
  // Three samples of two bytes in two rows make 12 bytes. The third column repeats the whole
  // sample 3, 4; clamping by bytes would give 4, 4. The second row repeats the first.
  EXPECT_EQ(std::vector<uint8_t>(data, data + 12),
            (std::vector<uint8_t>{1, 2, 3, 4, 3, 4, 1, 2, 3, 4, 3, 4}));
}

TEST(MemoryDataSource, GeneratorIsAskedOnlyForImagePixels) {
  minihost::MemoryDataSource source(4, 2, 2);
  std::vector<std::vector<long>> asked;
  // The generator fills count samples of one row, starting at column first, in place of stored
  // pixels.
  source.SetGenerator([&asked](int band, long row, long first, long count, uint8_t* out) {
    asked.push_back({band, row, first, count});
    for (long i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(band * 100 + row * 10 + first + i);
  });
  // Of columns 2 to 5 only 2 and 3 exist, and row 2 is clamped to row 1, so each call must ask for
  // row 1, first column 2, count 2. The rest of the block is repeated from those samples.
  const Read read = ReadArea(source, 2, 1, 5, 2);
  EXPECT_EQ(read.bands[0], (std::vector<uint8_t>{12, 13, 13, 13, 12, 13, 13, 13}));
  EXPECT_EQ(read.bands[1], (std::vector<uint8_t>{112, 113, 113, 113, 112, 113, 113, 113}));
  for (const std::vector<long>& call : asked) {
    EXPECT_EQ(call[1], 1);  // the clamped row
    EXPECT_EQ(call[2], 2);
    EXPECT_EQ(call[3], 2);
  }
  EXPECT_EQ(read.mask, std::vector<uint8_t>(8, 255));
}

TEST(MemoryDataSource, RefusesBlocksThatDoNotFit) {
  auto source = Asymmetric();
  boost::shared_ptr<tpxm::IPixelBlock> small = source->CreatePixelBlock(2, 2, 3);
  // The area is 3 columns wide and the block only 2.
  EXPECT_THROW(source->ReadPixelBlock(0, GridBoundary(0, 0, 2, 1, {}), *small), TerrError);
  // The size fits this time, but the source has two bands and the block one.
  tpxm::PixelBlock oneBand(2, 2, 1, 3);
  EXPECT_THROW(source->ReadPixelBlock(0, GridBoundary(0, 0, 1, 1, {}), oneBand), TerrError);

  // Another implementation of the block interface. Its 1 by 1 size matches the area read, so the
  // refusal is not about size.
  class ForeignBlock : public tpxm::IPixelBlock {
   public:
    long GetColumnCount() const override { return 1; }
    long GetRowCount() const override { return 1; }
    std::vector<unsigned char*> GetBandBuffers() override { return {}; }
    void GetMask(tpxm::PixelBlock*) override {}
  } foreign;
  EXPECT_THROW(source->ReadPixelBlock(0, GridBoundary(0, 0, 0, 0, {}), foreign), TerrError);
}

TEST(MemoryDataSource, InjectedFaultsThrowAtTheirCall) {
  auto source = Asymmetric();
  // Calls are counted from zero: the first read passes, the second throws and the third passes
  // again.
  source->ThrowFromReadPixelBlockAt(1);
  EXPECT_NO_THROW(ReadArea(*source, 0, 0, 0, 0));
  EXPECT_THROW(ReadArea(*source, 0, 0, 0, 0), minihost::InjectedFault);
  EXPECT_NO_THROW(ReadArea(*source, 0, 0, 0, 0));
  // Here the number is matched against the strip passed to OnStrip, and -1 disarms the fault, so
  // strip 2 passes afterwards.
  source->ThrowFromStripReaderAt(2);
  EXPECT_NO_THROW(source->OnStrip(1));
  EXPECT_THROW(source->OnStrip(2), minihost::InjectedFault);
  source->ThrowFromStripReaderAt(-1);
  EXPECT_NO_THROW(source->OnStrip(2));
}

TEST(MemoryDataSource, DescribesItself) {
  minihost::MemoryDataSource source(7, 4, 3);
  std::vector<std::wstring> names;
  source.GetBandNames(names);
  EXPECT_EQ(names, (std::vector<std::wstring>{L"Layer_1", L"Layer_2", L"Layer_3"}));
  int type = 0;
  source.GetPixelType(type, 0);
  EXPECT_EQ(type, tgrid::PixelTypeU8);
  // Starts as true so that the check fails if IsThematic leaves it alone.
  bool thematic = true;
  source.IsThematic(thematic, 0);
  EXPECT_FALSE(thematic);

  boost::shared_ptr<tamsor::raster::Boundary> boundary = source.GetBoundary();
  EXPECT_EQ(boundary->GetWidth(), 7);
  EXPECT_EQ(boundary->GetHeight(), 4);
  EXPECT_TRUE(boost::dynamic_pointer_cast<minihost::MiniGridCRS>(boundary->GetCRS()));
  EXPECT_TRUE(
      boost::dynamic_pointer_cast<minihost::MiniCoordinateOperation>(source.GetCoordinateOperation()));

  minihost::Georeferencing georeferencing;
  // Turning gridCrs off makes the boundary carry a map CRS holding this georeferencing in place of
  // the default grid CRS.
  georeferencing.gridCrs = false;
  georeferencing.projectionWkt = "LOCAL_CS[\"x\"]";
  source.SetGeoreferencing(georeferencing);
  // The extent is independent of the 7 by 4 pixels and may be fractional; it must come back
  // unrounded.
  source.SetBoundaryExtent(65535.5, 2);
  boundary = source.GetBoundary();
  EXPECT_EQ(boundary->GetWidth(), 65535.5);
  EXPECT_FALSE(boost::dynamic_pointer_cast<tamsor::raster::GridCRS>(boundary->GetCRS()));
  auto map = boost::dynamic_pointer_cast<minihost::MiniMapCRS>(boundary->GetCRS());
  ASSERT_TRUE(map);
  EXPECT_EQ(map->GetGeoreferencing().projectionWkt, "LOCAL_CS[\"x\"]");
}

TEST(PixelBlock, BandBuffersAndMask) {
  tpxm::PixelBlock block(3, 2, 2, tgrid::PixelTypeU8);
  const std::vector<unsigned char*> buffers = block.GetBandBuffers();
  ASSERT_EQ(buffers.size(), 2u);
  for (int band = 0; band < 2; ++band) {
    boost::shared_ptr<tpxm::BandBuffer> buffer = block.GetBandBuffer(band, 1);
    // Both ways of asking for a band must lead to the same memory, with rows 3 bytes apart.
    EXPECT_EQ(buffer->Data(), buffers[band]);
    EXPECT_EQ(buffer->GetColumnCount(), 3);
    EXPECT_EQ(buffer->GetRowPointer(1), buffers[band] + 3);
    // A row past the end gives null, whereas a band out of range throws.
    EXPECT_EQ(buffer->GetRowPointer(2), nullptr);
  }
  EXPECT_THROW(block.GetBandBuffer(2, 1), TerrError);
  EXPECT_THROW(block.GetBandBuffer(-1, 1), TerrError);

  // Index 4 is column 1 of row 1 (1 * 3 + 1); the other mask bytes are expected to be 255 from
  // construction.
  block.MaskBuffer().Data()[4] = 0;
  block.GetMask(&block);  // a block may receive its own mask
  EXPECT_EQ(block.BandCount(), 1);
  EXPECT_EQ(std::vector<uint8_t>(block.GetBandBuffers()[0], block.GetBandBuffers()[0] + 6),
            (std::vector<uint8_t>{255, 255, 255, 255, 0, 255}));
  EXPECT_THROW(block.GetMask(nullptr), TerrError);
  EXPECT_THROW(tpxm::PixelBlock(-1, 2, 1, 3), TerrError);
}

}  // namespace
