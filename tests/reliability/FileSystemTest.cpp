// Saves into awkward places: a full disk, a missing or non-directory parent,
// a directory, a FIFO, /dev/null, and names with spaces and non-ASCII letters.
// A failed save is clear about it and removes only regular files it wrote.

#include <fcntl.h>
#include <gdal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "minihost/base/PreferenceStore.h"
#include "minihost/base/Utf8.h"
#include "minihost/testing/AuxControl.h"
#include "minihost/testing/FileFaults.h"
#include "tests/support/Decode.h"
#include "tests/support/ReliabilityFixture.h"

namespace {

std::string CaseName(const ::testing::TestParamInfo<SaveCase>& info) { return info.param.name; }

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

std::string ReadText(const std::string& path) {
  const std::vector<uint8_t> bytes = testsupport::ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// False or the host's exception: either is a clear failure.
bool SaveFails(const std::function<bool()>& save) {
  try {
    return !save();
  } catch (const TerrError&) {
    return true;
  }
}

bool IsCharacterDevice(const char* path) {
  struct stat info;
  return ::stat(path, &info) == 0 && S_ISCHR(info.st_mode);
}

// Drains a FIFO from a thread so that the writer never blocks; Stop() wakes a
// reader still waiting for a writer.
class FifoReader {
 public:
  explicit FifoReader(std::string path) : path_(std::move(path)) {
    thread_ = std::thread([this] {
      const int fd = ::open(path_.c_str(), O_RDONLY);
      if (fd < 0) return;
      char buffer[4096];
      ssize_t n;
      while ((n = ::read(fd, buffer, sizeof buffer)) > 0) bytes_ += static_cast<size_t>(n);
      ::close(fd);
    });
  }
  ~FifoReader() { Stop(); }
  void Stop() {
    if (!thread_.joinable()) return;
    const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
    thread_.join();
  }
  size_t Bytes() const { return bytes_; }

 private:
  std::string path_;
  std::thread thread_;
  size_t bytes_ = 0;
};

class Placement : public ReliabilityFixture, public ::testing::WithParamInterface<SaveCase> {
 protected:
  bool SaveTo(const std::string& path) { return Save(GetParam(), Source(GetParam()), path); }
  std::string Image() const { return "out." + GetParam().Extension(); }
};

TEST_P(Placement, FullDiskFailsAndTouchesNothingElse) {
  WriteText(Path("neighbour.txt"), "keep me");
  WriteText(Path("out." + GetParam().WorldExtension()), "an older world file");
  for (int at : {0, 1}) {
    minihost::InjectWriteFault(at, ENOSPC);
    EXPECT_FALSE(SaveTo(Path(Image()))) << at;
    minihost::ClearFileFaults();
    EXPECT_EQ(Files(), (std::vector<std::string>{"neighbour.txt", "out." + GetParam().WorldExtension()}))
        << at;
    EXPECT_EQ(ReadText(Path("neighbour.txt")), "keep me");
    EXPECT_EQ(ReadText(Path("out." + GetParam().WorldExtension())), "an older world file");
  }
}

TEST_P(Placement, UnwritableParentsFailAndCreateNothing) {
  WriteText(Path("plain"), "a regular file");
  for (const std::string& target : {Path("missing/" + Image()), Path("plain/" + Image())}) {
    EXPECT_TRUE(SaveFails([&] { return SaveTo(target); })) << target;
    EXPECT_EQ(Files(), std::vector<std::string>{"plain"}) << target;
    EXPECT_EQ(ReadText(Path("plain")), "a regular file");
  }
}

TEST_P(Placement, ADirectoryAtThePathStaysAndGetsNoSideFiles) {
  ASSERT_EQ(::mkdir(Path(Image()).c_str(), 0755), 0);
  WriteText(Path(Image() + "/inside"), "x");
  EXPECT_TRUE(SaveFails([&] { return SaveTo(Path(Image())); }));
  EXPECT_EQ(Files(), std::vector<std::string>{Image()});
  EXPECT_TRUE(std::filesystem::is_directory(Path(Image())));
  EXPECT_TRUE(testsupport::FileExists(Path(Image() + "/inside")));
}

// The drivers remove only regular files: a FIFO the save wrote into stays when
// the source fails and when the auxiliary step fails; a save into it succeeds.
TEST_P(Placement, AFifoIsNeverUnlinked) {
  const std::string fifo = Path(Image());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  {
    FifoReader reader(fifo);
    auto source = Source(GetParam());
    source->SetStripLayout(8, 0);
    source->ThrowFromReadPixelBlockAt(1);
    if (GetParam().jpeg) {
      EXPECT_THROW(Save(GetParam(), source, fifo), minihost::InjectedFault);
    } else {
      EXPECT_FALSE(Save(GetParam(), source, fifo));
    }
    reader.Stop();
  }
  {
    FifoReader reader(fifo);
    minihost::FailNextAuxCall("TransferGeoreferencing");
    EXPECT_THROW(SaveTo(fifo), TerrError);
    reader.Stop();
    EXPECT_GT(reader.Bytes(), 0u);
  }
  {
    FifoReader reader(fifo);
    EXPECT_TRUE(SaveTo(fifo));
    reader.Stop();
    EXPECT_GT(reader.Bytes(), 0u);
  }
  struct stat info;
  ASSERT_EQ(::stat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_P(Placement, DevNullIsNeverUnlinked) {
  const char* category = GetParam().jpeg ? "jfif" : "PNG";
  // No side files: they would land beside /dev/null.
  minihost::SetPreference(minihost::FromUtf8(category), L"create_world_file", L"false");
  minihost::SetPreference(minihost::FromUtf8(category), L"create_prj_file", L"false");
  minihost::InjectWriteFault(0, ENOSPC);
  EXPECT_FALSE(SaveTo("/dev/null"));
  minihost::ClearFileFaults();
  EXPECT_TRUE(IsCharacterDevice("/dev/null"));
  auto source = Source(GetParam());
  source->ThrowFromReadPixelBlockAt(0);
  if (GetParam().jpeg) {
    EXPECT_THROW(Save(GetParam(), source, "/dev/null"), minihost::InjectedFault);
  } else {
    EXPECT_FALSE(Save(GetParam(), source, "/dev/null"));
  }
  EXPECT_TRUE(IsCharacterDevice("/dev/null"));
}

// Every side file of a save under a UTF-8 name with spaces reads back through
// GDAL: the image, the world file, the projection and the .aux.xml.
TEST_P(Placement, UnicodeNamesRoundTripThroughEverySideFile) {
  const SaveCase& c = GetParam();
  ASSERT_EQ(::mkdir(Path("d\xC3\xADr with space").c_str(), 0755), 0);
  const std::string stem = Path(
      "d\xC3\xADr with space/\xC3\xB1"
      "ame \xE2\x82\xAC \xC3\xBC");
  const std::string image = stem + "." + c.Extension();
  ASSERT_TRUE(SaveTo(image));
  EXPECT_TRUE(testsupport::FileExists(stem + "." + c.WorldExtension()));
  EXPECT_TRUE(testsupport::FileExists(stem + ".prj"));
  EXPECT_TRUE(testsupport::FileExists(image + ".aux.xml"));

  const std::vector<uint8_t> bytes = testsupport::ReadFileBytes(image);
  const testsupport::DecodedImage decoded =
      c.jpeg ? testsupport::DecodeJpeg(bytes) : testsupport::DecodePng(bytes);
  ASSERT_EQ(decoded.error, "");
  EXPECT_EQ(decoded.width, c.width);
  EXPECT_EQ(decoded.height, c.height);

  GDALAllRegister();
  GDALDatasetH dataset = GDALOpen(image.c_str(), GA_ReadOnly);
  ASSERT_NE(dataset, nullptr);
  double transform[6] = {0};
  ASSERT_EQ(GDALGetGeoTransform(dataset, transform), CE_None);
  const double expected[6] = {500000.0, 10.0, 0.0, 5200000.0, 0.0, -10.0};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(transform[i], expected[i], 1e-9) << i;
  const std::string wkt = GDALGetProjectionRef(dataset);
  EXPECT_NE(wkt.find("UTM zone 33N"), std::string::npos) << wkt;
  EXPECT_EQ(GDALGetRasterCount(dataset), c.jpeg ? c.bands : c.bands + 1);
  GDALClose(dataset);
  EXPECT_NE(ReadText(stem + ".prj").find("PROJCS["), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Saves, Placement, ::testing::ValuesIn(kSmallSaves), CaseName);

}  // namespace
