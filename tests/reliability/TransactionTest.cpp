// Saves through the host's save transaction: a failed or interrupted save
// leaves the older output set byte-identical and nothing else; a successful
// one leaves exactly its own set; concurrent saves into one name leave one
// whole set.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <boost/make_shared.hpp>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ReliabilityFixture.h"
#include "minihost/base/PreferenceStore.h"
#include "minihost/base/Utf8.h"
#include "minihost/files/SaveTransaction.h"
#include "minihost/testing/AuxControl.h"
#include "minihost/testing/FileFaults.h"
#include "support/Decode.h"
#include "support/TestGeoreferencing.h"

namespace {

std::string CaseName(const ::testing::TestParamInfo<SaveCase>& info) { return info.param.name; }

// Every entry of a directory (hidden ones too) with its bytes; a directory
// entry maps to "<dir>".
typedef std::map<std::string, std::vector<uint8_t>> Snapshot;

Snapshot Take(const std::string& directory) {
  Snapshot snapshot;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_directory()) {
      snapshot[name] = {'<', 'd', 'i', 'r', '>'};
    } else {
      snapshot[name] = testsupport::ReadFileBytes(entry.path().string());
    }
  }
  return snapshot;
}

std::vector<std::string> Names(const Snapshot& snapshot) {
  std::vector<std::string> names;
  for (const auto& entry : snapshot) names.push_back(entry.first);
  return names;
}

// A georeferencing whose pixel size tells the saves apart.
minihost::Georeferencing PixelSize(double size) {
  minihost::Georeferencing georeferencing = testsupport::Utm33();
  georeferencing.geoTransform[1] = size;
  georeferencing.geoTransform[5] = -size;
  return georeferencing;
}

class Transaction : public ReliabilityFixture, public ::testing::WithParamInterface<SaveCase> {
 protected:
  const SaveCase& Case() const { return GetParam(); }
  std::string Image() const { return "out." + Case().Extension(); }
  const wchar_t* Category() const { return Case().jpeg ? L"jfif" : L"PNG"; }

  static bool SaveInTransaction(const SaveCase& c,
                                const boost::shared_ptr<minihost::MemoryDataSource>& source,
                                const std::string& path) {
    boost::shared_ptr<tgrid::GriddedDataSource> shared = source;
    return minihost::SaveAsTransaction(*MakeFormat(c.jpeg), shared, urilib::URI(minihost::FromUtf8(path)),
                                       tamsor::raster::ParameterMap());
  }
  // False, or an exception of the host or the source: a failed save.
  static bool Fails(const std::function<bool()>& save) {
    try {
      return !save();
    } catch (const TerrError&) {
      return true;
    } catch (const std::exception&) {
      return true;
    }
  }
  // An earlier export under the image's name: image, world file, .prj, .aux.xml.
  Snapshot WriteOlderSet() {
    SaveCase older = Case();
    older.width += 5;
    auto source = Source(older);
    source->SetGeoreferencing(PixelSize(4.0));
    EXPECT_TRUE(SaveInTransaction(older, source, Path(Image())));
    const Snapshot snapshot = Take(directory);
    EXPECT_EQ(Names(snapshot), (std::vector<std::string>{"out." + Case().WorldExtension(), Image(),
                                                         Image() + ".aux.xml", "out.prj"}));
    return snapshot;
  }
  int TotalWrites() {
    const int before = minihost::WritesSoFar();
    EXPECT_TRUE(SaveInTransaction(Case(), Source(Case()), Path("count." + Case().Extension())));
    const int writes = minihost::WritesSoFar() - before;
    for (const auto& entry : Take(directory)) {
      if (entry.first.rfind("count.", 0) == 0) std::filesystem::remove(Path(entry.first));
    }
    return writes;
  }
};

struct Fault {
  const char* name;
  // Arms the fault and makes the source of the failing save.
  std::function<boost::shared_ptr<minihost::MemoryDataSource>()> arm;
};

TEST_P(Transaction, EveryFaultLeavesTheOlderSetByteIdentical) {
  const SaveCase& c = Case();
  const int imageWrites = ImageWrites(c);
  const int totalWrites = TotalWrites();
  ASSERT_GE(imageWrites, 1);
  ASSERT_GE(totalWrites, imageWrites + 3);
  const wchar_t* category = Category();
  auto plain = [c]() { return Source(c); };
  auto writeFault = [c, plain](int at) {
    return [at, plain]() {
      minihost::InjectWriteFault(at, ENOSPC);
      return plain();
    };
  };
  const Fault faults[] = {
      {"read error midway",
       [c]() {
         auto source = Source(c);
         source->SetStripLayout(8, 16);
         source->ThrowFromReadPixelBlockAt(1);  // the second of the image's reads
         return source;
       }},
      {"first write", writeFault(0)},
      {"middle write", writeFault(imageWrites / 2)},
      {"last image write", writeFault(imageWrites - 1)},
      {"final flush",
       [plain]() {
         minihost::InjectCloseFault(ENOSPC);
         return plain();
       }},
      {"world file write", writeFault(imageWrites)},
      {"last side-file write", writeFault(totalWrites - 1)},
      {"auxiliary transfer",
       [plain]() {
         minihost::FailNextAuxCall("TransferStatisticsAndPyramids");
         return plain();
       }},
      {"bad preference value",
       [plain, category]() {
         minihost::SetPreference(category, L"create_world_file", L"maybe");
         return plain();
       }},
  };
  const Snapshot older = WriteOlderSet();
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.name);
    auto source = fault.arm();
    EXPECT_TRUE(Fails([&] { return SaveInTransaction(c, source, Path(Image())); }));
    minihost::ClearFileFaults();
    minihost::ClearAuxFaults();
    minihost::ClearPreferences();
    EXPECT_TRUE(Take(directory) == older) << "the older set changed or a file was left";
  }
}

// Raises a signal when half of its blocks have been read.
class SignallingSource : public minihost::MemoryDataSource {
 public:
  SignallingSource(const SaveCase& c, int signal, int raiseAtRead)
      : MemoryDataSource(c.width, c.height, c.bands), signal_(signal), raiseAtRead_(raiseAtRead) {
    ReliabilityFixture::Fill(*this, c);
  }
  void ReadPixelBlock(int level, const tamsor::raster::GridBoundary& area,
                      tpxm::IPixelBlock& block) override {
    if (reads_++ == raiseAtRead_) ::raise(signal_);
    MemoryDataSource::ReadPixelBlock(level, area, block);
  }

 private:
  int signal_, raiseAtRead_, reads_ = 0;
};

// A signal while the image is written (in a child process) ends the child by
// that signal and leaves the older set as it was; SIGXFSZ fails the save.
TEST_P(Transaction, ASignalMidwayLeavesTheOlderSetByteIdentical) {
  const SaveCase big{Case().name, Case().jpeg, Case().bands, 600, 400};
  auto probe = Source(big);
  ASSERT_TRUE(WriteImageOnly(big, probe, Path("probe." + big.Extension())));
  std::filesystem::remove(Path("probe." + big.Extension()));
  const int halfway = probe->ReadPixelBlockCalls() / 2;
  ASSERT_GE(halfway, 1);
  const Snapshot older = WriteOlderSet();
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) {
    SCOPED_TRACE(strsignal(signal));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      minihost::HandleSaveSignals();
      auto source = boost::make_shared<SignallingSource>(big, signal, halfway);
      ::_exit(Fails([&] { return SaveInTransaction(big, source, Path(Image())); }) ? 3 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (signal == SIGXFSZ) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    }
    EXPECT_TRUE(Take(directory) == older) << "the older set changed or a file was left";
  }
}

TEST_P(Transaction, AWriteProtectedOutputIsNotReplaced) {
  const Snapshot older = WriteOlderSet();
  ASSERT_EQ(::chmod(Path(Image()).c_str(), 0444), 0);
  EXPECT_FALSE(SaveInTransaction(Case(), Source(Case()), Path(Image())));
  EXPECT_NE(minihost::SaveFailureReason().find(L"Permission denied"), std::wstring::npos)
      << minihost::ToUtf8(minihost::SaveFailureReason());
  EXPECT_TRUE(Take(directory) == older);
  ASSERT_EQ(::chmod(Path(Image()).c_str(), 0644), 0);
}

// The older world file, .prj and .aux.xml describe another image: after an
// ungeoreferenced save only the new image and its own .aux.xml remain; a
// .prj that photo.jpg may own stays.
TEST_P(Transaction, StaleSideFilesOfAnEarlierExportAreRemoved) {
  WriteOlderSet();
  auto source = Source(Case());
  source->SetGeoreferencing(minihost::Georeferencing());
  ASSERT_TRUE(SaveInTransaction(Case(), source, Path(Image())));
  EXPECT_EQ(Names(Take(directory)), (std::vector<std::string>{Image(), Image() + ".aux.xml"}));

  WriteOlderSet();
  std::filesystem::copy_file(Path("out.prj"), Path("out.other"));
  ASSERT_TRUE(SaveInTransaction(Case(), source, Path(Image())));
  std::vector<std::string> kept = {Image(), Image() + ".aux.xml", "out.other", "out.prj"};
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(Names(Take(directory)), kept);

  std::filesystem::remove(Path("out.other"));
  WriteOlderSet();
  minihost::SetPreference(Category(), L"create_world_file", L"false");
  minihost::SetPreference(Category(), L"create_prj_file", L"false");
  ASSERT_TRUE(SaveInTransaction(Case(), Source(Case()), Path(Image())));
  EXPECT_EQ(Names(Take(directory)), (std::vector<std::string>{Image(), Image() + ".aux.xml"}));
}

// A JPEG of a masked source has GDAL's mask file among its set: kept
// byte-identical by a save that fails after writing its own, and removed by
// a save of a source without invalid pixels. A PNG holds its mask in alpha.
TEST_P(Transaction, TheMaskFileIsPartOfTheSet) {
  auto masked = [this]() {
    auto source = Source(Case());
    std::vector<uint8_t> mask(static_cast<size_t>(Case().width * Case().height), 255);
    mask[0] = 0;
    source->SetMask(mask);
    return source;
  };
  ASSERT_TRUE(SaveInTransaction(Case(), masked(), Path(Image())));
  const Snapshot older = Take(directory);
  EXPECT_EQ(older.count(Image() + ".msk"), Case().jpeg ? 1u : 0u);

  minihost::FailNextAuxCall("TransferBandNaming");
  EXPECT_TRUE(Fails([&] { return SaveInTransaction(Case(), masked(), Path(Image())); }));
  minihost::ClearAuxFaults();
  EXPECT_TRUE(Take(directory) == older) << "the older set changed or a file was left";

  ASSERT_TRUE(SaveInTransaction(Case(), Source(Case()), Path(Image())));
  EXPECT_EQ(Take(directory).count(Image() + ".msk"), 0u);
}

TEST_P(Transaction, ADeviceGetsTheImageAloneAndNoSideFiles) {
  ASSERT_TRUE(SaveInTransaction(Case(), Source(Case()), "/dev/null"));
  for (const char* side : {"/dev/null.wld", "/dev/null.prj", "/dev/null.aux.xml"})
    EXPECT_FALSE(testsupport::FileExists(side)) << side;
  struct stat info;
  ASSERT_EQ(::stat("/dev/null", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
}

// A descriptor of the process, in each spelling, is written through as a
// stream: appended to what its file holds, with no side files and no file
// replaced.
TEST_P(Transaction, ADescriptorIsWrittenThroughAsAStream) {
  ASSERT_TRUE(SaveInTransaction(Case(), Source(Case()), Path(Image())));
  const std::vector<uint8_t> image = testsupport::ReadFileBytes(Path(Image()));
  for (const std::string spelling : {"/dev/fd/", "/proc/self/fd/"}) {
    SCOPED_TRACE(spelling);
    const std::string log = Path("app.log");
    std::FILE* start = std::fopen(log.c_str(), "w");
    std::fputs("old\n", start);
    std::fclose(start);
    const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    const Snapshot before = Take(directory);
    EXPECT_TRUE(SaveInTransaction(Case(), Source(Case()), spelling + std::to_string(fd)));
    ::close(fd);
    std::vector<uint8_t> expected = {'o', 'l', 'd', '\n'};
    expected.insert(expected.end(), image.begin(), image.end());
    Snapshot after = Take(directory);
    EXPECT_TRUE(after["app.log"] == expected);
    after["app.log"] = before.at("app.log");
    EXPECT_TRUE(after == before) << "nothing else is written";
  }
}

// Processes saving different rasters into one name: the final set is one
// run's complete set (image width and world-file pixel size agree), every
// process succeeded, no temporary file is left.
TEST_P(Transaction, ConcurrentSavesLeaveOneWholeSet) {
  const int kProcesses = 12;
  std::vector<pid_t> children;
  for (int i = 0; i < kProcesses; ++i) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      SaveCase mine = Case();
      mine.width += i;
      auto source = Source(mine);
      source->SetGeoreferencing(PixelSize(1.0 + i));
      ::_exit(SaveInTransaction(mine, source, Path(Image())) ? 0 : 1);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  EXPECT_EQ(Names(Take(directory)), (std::vector<std::string>{"out." + Case().WorldExtension(), Image(),
                                                              Image() + ".aux.xml", "out.prj"}));
  const std::vector<uint8_t> bytes = testsupport::ReadFileBytes(Path(Image()));
  const testsupport::DecodedImage decoded =
      Case().jpeg ? testsupport::DecodeJpeg(bytes) : testsupport::DecodePng(bytes);
  ASSERT_EQ(decoded.error, "");
  const int run = static_cast<int>(decoded.width - Case().width);
  ASSERT_GE(run, 0);
  ASSERT_LT(run, kProcesses);
  const std::vector<uint8_t> world = testsupport::ReadFileBytes(Path("out." + Case().WorldExtension()));
  EXPECT_EQ(std::stod(std::string(world.begin(), world.end())), 1.0 + run);
  const std::vector<uint8_t> aux = testsupport::ReadFileBytes(Path(Image() + ".aux.xml"));
  const std::string text(aux.begin(), aux.end());
  EXPECT_NE(text.find(", " + std::to_string(1 + run) + ", "), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Saves, Transaction, ::testing::ValuesIn(kSmallSaves), CaseName);

}  // namespace
