// Sixteen saves at once, each thread with its own format object and raster,
// JPEG and PNG mixed: every file equals the one the same save writes alone,
// and the module's log channel is created once.

#include <string>
#include <thread>
#include <vector>

#include "minihost/base/Logging.h"
#include "minihost/files/WriteTap.h"
#include "minihost/jpegfile/JpegDecodeStatistics.h"
#include "tests/support/Decode.h"
#include "tests/support/ReliabilityFixture.h"

namespace {

const int kThreads = 16;

// Differs per thread in format, bands and size, so no two files are alike.
SaveCase CaseFor(int index) {
  const bool jpeg = index % 2 == 0;
  return SaveCase{jpeg ? "jpeg" : "png", jpeg, index % 4 < 2 ? 1 : 3, 40L + 13 * index, 30L + 7 * index};
}

class ParallelSaves : public ReliabilityFixture {
 protected:
  // Writes the save of every thread index into prefix<index>.<ext>.
  void SaveOne(int index, const std::string& prefix) {
    const SaveCase c = CaseFor(index);
    tamsor::raster::ParameterMap parameters;
    // An out-of-range quality makes each JPEG save log a warning, so all of
    // them race to create the log channel.
    if (c.jpeg) parameters[L"Quality"] = 150ul;
    results[index] =
        Save(c, Source(c), Path(prefix + std::to_string(index) + "." + c.Extension()), parameters);
  }
  std::vector<std::string> SideFileNames(int index, const std::string& prefix) const {
    const SaveCase c = CaseFor(index);
    const std::string stem = prefix + std::to_string(index);
    return {stem + "." + c.Extension(), stem + "." + c.WorldExtension(), stem + ".prj",
            stem + "." + c.Extension() + ".aux.xml"};
  }

  bool results[kThreads] = {};
};

TEST_F(ParallelSaves, FilesEqualThoseOfSavesMadeOneAfterAnother) {
  // The JPEGs' statistics are decoded beside their writers, as rasterexport does.
  minihost::DecodeJpegsAsTheyAreWritten();
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) threads.emplace_back([this, i] { SaveOne(i, "parallel"); });
  for (std::thread& thread : threads) thread.join();
  for (int i = 0; i < kThreads; ++i) EXPECT_TRUE(results[i]) << "parallel save " << i;

  for (int i = 0; i < kThreads; ++i) SaveOne(i, "serial");
  for (int i = 0; i < kThreads; ++i) {
    ASSERT_TRUE(results[i]) << "serial save " << i;
    const std::vector<std::string> parallel = SideFileNames(i, "parallel");
    const std::vector<std::string> serial = SideFileNames(i, "serial");
    for (size_t f = 0; f < parallel.size(); ++f) {
      const std::vector<uint8_t> bytes = testsupport::ReadFileBytes(Path(parallel[f]));
      EXPECT_FALSE(bytes.empty()) << parallel[f];
      EXPECT_TRUE(bytes == testsupport::ReadFileBytes(Path(serial[f])))
          << parallel[f] << " differs from " << serial[f];
    }
  }
  EXPECT_EQ(minihost::LogChannelsCreated(L"raster.CreatableGridCoverageFormat.JFIF"), 1);
  minihost::SetTapConsumer(nullptr);
}

}  // namespace
