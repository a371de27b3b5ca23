// The file output stream and the writers' geometry.

#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/make_shared.hpp>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

#include "minihost/base/Utf8.h"
#include "minihost/rasters/MemoryDataSource.h"
#include "minihost/testing/FileFaults.h"
#include "writers/CStdFileOutput.h"
#include "writers/IPPImage.h"

namespace {

// Pins down the return codes and file effects of an output stream, then the geometry that an image
// writer derives from its data source. Stream tests open a real file under a name holding the
// process id, so two runs at once do not collide, and remove it at the end. Geometry tests go
// through a small subclass that exposes what the base class reads, and nothing is written there.
std::string TempPath(const char* name) { return "/tmp/fileoutput-" + std::to_string(getpid()) + "-" + name; }

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(CStdFileOutput, WritesTruncatesAndClosesOnDestruction) {
  const std::string path = TempPath("stream.bin");
  { std::ofstream(path) << "old contents that must go"; }
  const std::wstring wide = minihost::FromUtf8(path);
  {
    CStdFileOutput stream;
    ASSERT_EQ(stream.Open(wide.c_str()), 0);
    // No write here yields 99, so the later check for 3 proves that Write sets the count itself.
    UIC::BaseStream::TSize written = 99;
    EXPECT_EQ(stream.Write("abc", 3, written), 0);
    EXPECT_EQ(written, 3u);
    EXPECT_EQ(stream.Write("x", 0, written), 0);
    EXPECT_EQ(written, 0u);
    UIC::BaseStream::TPosition position = 0;
    EXPECT_EQ(stream.Position(position), 0);
    EXPECT_EQ(position, 3u);
    UIC::BaseStream::TSize size = 0;
    // Size answers 1, the code that a failed Open or a short write gives, so a zero return cannot
    // be expected from it.
    EXPECT_EQ(stream.Size(size), 1);
    // Offset 1 is the 'b', so one written byte turns "abc" into "aZc" and the tail survives.
    EXPECT_EQ(stream.Seek(1, UIC::BaseStream::FromBeginning), 0);
    EXPECT_EQ(stream.Write("Z", 1, written), 0);
    EXPECT_EQ(stream.Seek(0, UIC::BaseStream::FromEnd), 0);  // only seeks from the beginning are honoured
  }
  // The stream left its block without a Close, so these bytes depend on the destructor.
  EXPECT_EQ(ReadAll(path), "aZc");
  std::remove(path.c_str());
}

TEST(CStdFileOutput, CloseTwiceIsHarmless) {
  const std::string path = TempPath("close.bin");
  const std::wstring wide = minihost::FromUtf8(path);
  CStdFileOutput stream;
  ASSERT_EQ(stream.Open(wide.c_str()), 0);
  EXPECT_EQ(stream.Close(), 0);
  EXPECT_EQ(stream.Close(), 0);
  UIC::BaseStream::TSize written = 0;
  EXPECT_NE(stream.Write("a", 1, written), 0);
  std::remove(path.c_str());
}

TEST(CStdFileOutput, OpenFailureIsOne) {
  CStdFileOutput stream;
  EXPECT_EQ(stream.Open(L"/nonexistent-directory-for-tests/out.jpg"), 1);
  EXPECT_FALSE(stream.IsOpen());
}

TEST(CStdFileOutput, ShortWriteIsOne) {
  const std::string path = TempPath("short.bin");
  const std::wstring wide = minihost::FromUtf8(path);
  CStdFileOutput stream;
  ASSERT_EQ(stream.Open(wide.c_str()), 0);
  minihost::InjectWriteFault(0, ENOSPC);
  UIC::BaseStream::TSize written = 0;
  EXPECT_EQ(stream.Write("abcdef", 6, written), 1);
  // Part of the data may count as written before the failure, so the test asks only for fewer than
  // 6.
  EXPECT_LT(written, 6u);
  minihost::ClearFileFaults();
  stream.Close();
  std::remove(path.c_str());
}

// Exposes the geometry a writer reads.
class GeometryProbe : public IPPImage {
 public:
  GeometryProbe(boost::shared_ptr<tgrid::GriddedDataSource>& dataSource)
      : IPPImage(dataSource, L"unused", boost::shared_ptr<ProgressReporting::ProgressMeter>()) {}
  bool WriteImage() override { return false; }
  ImageGeometry Geometry() const { return ReadGeometry(); }
  const wchar_t* Path() const { return path; }
};

TEST(IPPImage, GeometryTruncatesExtentsAndCountsBandNames) {
  auto memory = boost::make_shared<minihost::MemoryDataSource>(101, 51, 3);
  // The raster is 101 by 51, so a result of 100 by 50 shows that the size comes from the extent,
  // cut towards zero.
  memory->SetBoundaryExtent(100.9, 50.2);
  boost::shared_ptr<tgrid::GriddedDataSource> source = memory;
  GeometryProbe probe(source);
  const ImageGeometry geometry = probe.Geometry();
  EXPECT_EQ(geometry.width, 100);
  EXPECT_EQ(geometry.height, 50);
  EXPECT_EQ(geometry.bands, 3);

  memory->SetBoundaryExtent(-3.0, std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(probe.Geometry().width, 0);
  EXPECT_EQ(probe.Geometry().height, 0);
  // An extent too large for a 32-bit integer must give 0, not a wrapped width.
  memory->SetBoundaryExtent(1e12, 5.0);
  EXPECT_EQ(probe.Geometry().width, 0);
}

TEST(IPPImage, CopiesShareTheSourceAndThePathPointer) {
  auto memory = boost::make_shared<minihost::MemoryDataSource>(4, 4, 1);
  boost::shared_ptr<tgrid::GriddedDataSource> source = memory;
  {
    GeometryProbe probe(source);
    GeometryProbe copy(probe);
    // Comparing wchar_t pointers checks the address and not the text.
    EXPECT_EQ(copy.Path(), probe.Path());
    // The owners are memory, source, probe and copy; when the block ends, two remain.
    EXPECT_EQ(memory.use_count(), 4);
  }
  EXPECT_EQ(memory.use_count(), 2);
}

}  // namespace
