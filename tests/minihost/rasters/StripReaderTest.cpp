/*
 * Runs TSTK::ReadBlockRows over in-memory images whose samples hold their own coordinates, so that
 * a delivered block shows which pixels it came from. A test builds an image with Coordinates, sets
 * its strip layout or an injected fault, and then calls Deliver, which turns the blocks handed to
 * its callback into rectangles grouped by strip. The tests compare those rectangles, the strip
 * numbers and the reads counted by the source with what the layout implies. The last test looks
 * instead at the percentages that reach a progress meter.
 */
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <vector>

#include "host/LayerStack.h"
#include "minihost/base/ProgressMeters.h"
#include "minihost/rasters/MemoryDataSource.h"

namespace {

using TSTK = tamsor::raster::CreatableGridCoverageFormatTSTK;

// A block as delivered: its first column and row (from its first sample) and size.
struct Block {
  long column, row, columns, rows;
  bool operator==(const Block& other) const {
    return column == other.column && row == other.row && columns == other.columns && rows == other.rows;
  }
};
// GoogleTest finds this through the namespace of Block and uses it to print a mismatch: {5,3 3x1}
// is a block at column 5, row 3, three columns wide and one row high.
std::ostream& operator<<(std::ostream& out, const Block& b) {
  return out << "{" << b.column << "," << b.row << " " << b.columns << "x" << b.rows << "}";
}
typedef std::vector<std::vector<Block>> Strips;

// Sample (x, y) of band 0 holds x, of band 1 holds y, so a block tells where it came from.
boost::shared_ptr<minihost::MemoryDataSource> Coordinates(long width, long height) {
  auto source = boost::make_shared<minihost::MemoryDataSource>(width, height, 2);
  for (long y = 0; y < height; ++y) {
    for (long x = 0; x < width; ++x) {
      // The cast keeps the low 8 bits, so a coordinate is unambiguous up to 255; the largest image
      // in these tests has 130 rows.
      source->SetPixel(0, x, y, static_cast<uint8_t>(x));
      source->SetPixel(1, x, y, static_cast<uint8_t>(y));
    }
  }
  return source;
}

// Strip numbers go to an out parameter rather than into the result because a fault thrown on the
// way discards the result, while the numbers pushed before it stay with the caller.
Strips Deliver(const boost::shared_ptr<tgrid::GriddedDataSource>& source, long width, long height,
               std::vector<long>* numbers = nullptr) {
  Strips strips;
  TSTK::ReadBlockRows(
      source, width, height,
      [&](const TSTK::BlockRow& blocks, long number) {
        if (numbers != nullptr) numbers->push_back(number);
        std::vector<Block> strip;
        for (const boost::shared_ptr<tpxm::IPixelBlock>& block : blocks) {
          const std::vector<unsigned char*> bands = block->GetBandBuffers();
          // The position is read from the samples and the size from the block, so a block of the
          // right shape filled from the wrong place still compares unequal.
          strip.push_back({bands[0][0], bands[1][0], block->GetColumnCount(), block->GetRowCount()});
        }
        strips.push_back(strip);
      },
      true);
  return strips;
}

TEST(ReadBlockRows, CutsStripsAndBlocksByTheLayout) {
  struct Case {
    const char* name;
    long width, height, stripRows, blockColumns;
    Strips strips;
  };
  // In the first case 8 columns in blocks of 5 give 5 + 3, and 7 rows in strips of 3 give 3 + 3 +
  // 1, so the last strip starts at row 6. A blockColumns of 0 means one block over the whole
  // width.
  const Case cases[] = {
      {"5+3 columns, last strip shorter",
       8,
       7,
       3,
       5,
       {{{0, 0, 5, 3}, {5, 0, 3, 3}}, {{0, 3, 5, 3}, {5, 3, 3, 3}}, {{0, 6, 5, 1}, {5, 6, 3, 1}}}},
      {"whole width, strips divide the height", 8, 6, 3, 0, {{{0, 0, 8, 3}}, {{0, 3, 8, 3}}}},
      {"blocks divide the width", 8, 1, 4, 4, {{{0, 0, 4, 1}, {4, 0, 4, 1}}}},
      {"block wider than the image", 3, 2, 1, 10, {{{0, 0, 3, 1}}, {{0, 1, 3, 1}}}},
      {"strip taller than the image", 2, 5, 64, 1, {{{0, 0, 1, 5}, {1, 0, 1, 5}}}},
      {"one pixel", 1, 1, 16, 16, {{{0, 0, 1, 1}}}},
      {"a zero strip height falls back to the default", 1, 70, 0, 0, {{{0, 0, 1, 64}}, {{0, 64, 1, 6}}}},
  };
  for (const Case& c : cases) {
    auto source = Coordinates(c.width, c.height);
    source->SetStripLayout(c.stripRows, c.blockColumns);
    std::vector<long> numbers;
    EXPECT_EQ(Deliver(source, c.width, c.height, &numbers), c.strips) << c.name;
    for (size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], static_cast<long>(i)) << c.name;
    // One read per block: the first case has 3 strips of 2 blocks, so 6 calls. Multiplying by the
    // size of the first strip works because the strips of a case all have the same number of
    // blocks.
    EXPECT_EQ(static_cast<size_t>(source->ReadPixelBlockCalls()), c.strips.size() * c.strips[0].size())
        << c.name;
  }
}

TEST(ReadBlockRows, ReadsExactlyTheBlocksArea) {
  auto source = Coordinates(8, 4);
  source->SetStripLayout(3, 5);
  Deliver(source, 8, 4);
  const std::vector<tamsor::raster::GridBoundary>& areas = source->ReadAreas();
  // Strips of 3 rows and blocks of 5 columns cut 8 x 4 into 2 x 2 areas, read left to right and
  // then down, so areas[3] is the lower right one. Its bounds are inclusive: columns 5 to 7 and
  // row 3 alone. The assertion stops the test before an index past the end.
  ASSERT_EQ(areas.size(), 4u);
  EXPECT_EQ(areas[3].FirstColumn(), 5);
  EXPECT_EQ(areas[3].FirstRow(), 3);
  EXPECT_EQ(areas[3].LastColumn(), 7);
  EXPECT_EQ(areas[3].LastRow(), 3);
  EXPECT_TRUE(areas[3].CRS());  // the grid CRS of the source's boundary
}

TEST(ReadBlockRows, NothingToDeliverForAnEmptyArea) {
  auto source = Coordinates(4, 4);
  // A zero width and a negative height both end without a strip or a read, whereas a null source
  // raises an error even for a valid size.
  EXPECT_TRUE(Deliver(source, 0, 4).empty());
  EXPECT_TRUE(Deliver(source, 4, -1).empty());
  EXPECT_EQ(source->ReadPixelBlockCalls(), 0);
  EXPECT_THROW(Deliver(boost::shared_ptr<tgrid::GriddedDataSource>(), 4, 4), TerrError);
}

// A data source that is not one of the minimal host's rasters.
class PlainSource : public tgrid::GriddedDataSource {
 public:
  // Forwards to the wrapped source, so the samples still hold coordinates, but is not itself a
  // MemoryDataSource, which is where the strip layout is set.
  explicit PlainSource(boost::shared_ptr<minihost::MemoryDataSource> inner) : inner_(inner) {}
  boost::shared_ptr<tamsor::raster::Boundary> GetBoundary() const override { return inner_->GetBoundary(); }
  boost::shared_ptr<iso::referencing::operation::CoordinateOperation> GetCoordinateOperation()
      const override {
    return inner_->GetCoordinateOperation();
  }
  void GetBandNames(std::vector<std::wstring>& names) const override { inner_->GetBandNames(names); }
  void GetPixelType(int& type, int band) const override { inner_->GetPixelType(type, band); }
  void IsThematic(bool& thematic, int band) const override { inner_->IsThematic(thematic, band); }
  boost::shared_ptr<tpxm::IPixelBlock> CreatePixelBlock(long columns, long rows, int type) override {
    return inner_->CreatePixelBlock(columns, rows, type);
  }
  void ReadPixelBlock(int level, const tamsor::raster::GridBoundary& area,
                      tpxm::IPixelBlock& block) override {
    inner_->ReadPixelBlock(level, area, block);
  }

 private:
  boost::shared_ptr<minihost::MemoryDataSource> inner_;
};

TEST(ReadBlockRows, OtherSourcesUseTheDefaultLayout) {
  auto inner = Coordinates(3, 130);
  inner->SetStripLayout(5, 1);  // not visible through PlainSource
  // 130 rows make strips of 64, 64 and 2. Had the inner layout been used, there would be 26 strips
  // of three blocks.
  EXPECT_EQ(Deliver(boost::make_shared<PlainSource>(inner), 3, 130),
            (Strips{{{0, 0, 3, 64}}, {{0, 64, 3, 64}}, {{0, 128, 3, 2}}}));
}

TEST(ReadBlockRows, FaultsStopTheStripsWhereInjected) {
  auto source = Coordinates(4, 10);
  source->SetStripLayout(2, 0);
  source->ThrowFromStripReaderAt(2);
  std::vector<long> numbers;
  EXPECT_THROW(Deliver(source, 4, 10, &numbers), minihost::InjectedFault);
  // Strips count from 0, so a fault at strip 2 leaves 0 and 1 delivered, with one read for each
  // since a strip is a single block here.
  EXPECT_EQ(numbers, (std::vector<long>{0, 1}));
  EXPECT_EQ(source->ReadPixelBlockCalls(), 2);

  auto reading = Coordinates(4, 10);
  reading->SetStripLayout(2, 2);
  reading->ThrowFromReadPixelBlockAt(3);
  numbers.clear();
  EXPECT_THROW(Deliver(reading, 4, 10, &numbers), minihost::InjectedFault);
  // Strip 0 takes the first two reads. The fault falls among the reads of strip 1, and the
  // callback never sees that strip.
  EXPECT_EQ(numbers, (std::vector<long>{0}));
}

}  // namespace

namespace {

// The PNG writer reports nothing while it encodes: the rows delivered are the
// save's progress, on the meter the save holds.
TEST(ReadBlockRows, ReportsTheRowsDeliveredToTheSavesMeter) {
  const auto recording = boost::make_shared<minihost::RecordingMeter>();
  const minihost::ScopedProgressMeterCreator creator([&] { return recording; });
  // Not read again, but kept in scope so that the meter is held, as by a save, while the strips
  // are delivered.
  const boost::shared_ptr<ProgressReporting::ProgressMeter> held =
      ProgressReporting::ProgressMeterFactory::Create(
          ProgressReporting::ProgressMeterFactory::get_ExecutionID());
  auto source = Coordinates(6, 25);
  source->SetStripLayout(10, 6);
  Deliver(source, 6, 25);
  // 25 rows arrive as 10, 10 and 5, so the running totals are 10/25, 20/25 and 25/25.
  EXPECT_EQ(recording->Reports(), (std::vector<double>{40, 80, 100}));
}

}  // namespace
