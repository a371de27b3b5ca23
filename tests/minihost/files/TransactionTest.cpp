// Saves through the host's save transaction: a failed or interrupted save
// leaves the older output set byte-identical and nothing else; a successful
// one leaves exactly its own set; concurrent saves into one name leave one
// whole set.

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <boost/make_shared.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "minihost/base/PreferenceStore.h"
#include "minihost/base/Utf8.h"
#include "minihost/files/SaveTransaction.h"
#include "minihost/files/ScratchFile.h"
#include "minihost/testing/AuxControl.h"
#include "minihost/testing/FileFaults.h"
#include "minihost/testing/LogCapture.h"
#include "tests/support/Decode.h"
#include "tests/support/DirectorySnapshot.h"
#include "tests/support/Mounts.h"
#include "tests/support/ReliabilityFixture.h"
#include "tests/support/TestGeoreferencing.h"

namespace {

std::string CaseName(const ::testing::TestParamInfo<SaveCase>& info) { return info.param.name; }

using testsupport::Names;
using testsupport::Snapshot;
using testsupport::TakeSnapshot;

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
    const Snapshot snapshot = TakeSnapshot(directory);
    EXPECT_EQ(Names(snapshot), (std::vector<std::string>{"out." + Case().WorldExtension(), Image(),
                                                         Image() + ".aux.xml", "out.prj"}));
    return snapshot;
  }
  // A case large enough to be read in many blocks, and how many reads its image takes.
  SaveCase Big() const { return SaveCase{Case().name, Case().jpeg, Case().bands, 600, 400}; }
  int ImageReads(const SaveCase& c) {
    auto probe = Source(c);
    EXPECT_TRUE(WriteImageOnly(c, probe, Path("probe." + c.Extension())));
    std::filesystem::remove(Path("probe." + c.Extension()));
    return probe->ReadPixelBlockCalls();
  }
  int TotalWrites() {
    const int before = minihost::WritesSoFar();
    EXPECT_TRUE(SaveInTransaction(Case(), Source(Case()), Path("count." + Case().Extension())));
    const int writes = minihost::WritesSoFar() - before;
    for (const auto& entry : TakeSnapshot(directory)) {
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
    EXPECT_TRUE(TakeSnapshot(directory) == older) << "the older set changed or a file was left";
  }
}

// Runs an action when a given block is about to be read.
class ActingSource : public minihost::MemoryDataSource {
 public:
  ActingSource(const SaveCase& c, int actAtRead, std::function<void()> action)
      : MemoryDataSource(c.width, c.height, c.bands), actAtRead_(actAtRead), action_(std::move(action)) {
    ReliabilityFixture::Fill(*this, c);
  }
  void ReadPixelBlock(int level, const tamsor::raster::GridBoundary& area,
                      tpxm::IPixelBlock& block) override {
    if (reads_++ == actAtRead_) action_();
    MemoryDataSource::ReadPixelBlock(level, area, block);
  }

 private:
  int actAtRead_, reads_ = 0;
  std::function<void()> action_;
};

bool IsTemporary(const std::string& name) { return name.rfind(".~save-", 0) == 0; }

Snapshot WithoutTemporaries(Snapshot snapshot) {
  for (auto entry = snapshot.begin(); entry != snapshot.end();)
    entry = IsTemporary(entry->first) ? snapshot.erase(entry) : std::next(entry);
  return snapshot;
}

// A signal while the image is written (in a child process) ends the child by
// that signal and leaves the older set as it was; SIGXFSZ fails the save.
TEST_P(Transaction, ASignalMidwayLeavesTheOlderSetByteIdentical) {
  const SaveCase big = Big();
  const int halfway = ImageReads(big) / 2;
  ASSERT_GE(halfway, 1);
  const Snapshot older = WriteOlderSet();
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) {
    SCOPED_TRACE(strsignal(signal));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      minihost::HandleSaveSignals();
      auto source = boost::make_shared<ActingSource>(big, halfway, [signal] { ::raise(signal); });
      ::_exit(Fails([&] { return SaveInTransaction(big, source, Path(Image())); }) ? 3 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (signal == SIGXFSZ) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    }
    EXPECT_TRUE(TakeSnapshot(directory) == older) << "the older set changed or a file was left";
  }
}

// A commit that fails at any of its renames (a file put in place, a stale one
// moved aside) undoes the ones before: the older set stays byte-identical and
// the failure names the user's file and the reason.
TEST_P(Transaction, ACommitFailingAtAnyRenameIsUndone) {
  for (const bool georeferenced : {true, false}) {
    SCOPED_TRACE(georeferenced ? "georeferenced" : "stale world file and .prj");
    auto source = [this, georeferenced]() {
      auto made = Source(Case());
      if (!georeferenced) made->SetGeoreferencing(minihost::Georeferencing());
      return made;
    };
    WriteOlderSet();
    const int before = minihost::RenamesSoFar();
    ASSERT_TRUE(SaveInTransaction(Case(), source(), Path(Image())));
    const int renames = minihost::RenamesSoFar() - before;
    EXPECT_EQ(renames, 4);  // image, world file, .prj, .aux.xml: installed or moved aside
    const Snapshot older = WriteOlderSet();
    for (int k = 0; k < renames; ++k) {
      SCOPED_TRACE(k);
      minihost::InjectRenameFault(k, EPERM);
      EXPECT_FALSE(SaveInTransaction(Case(), source(), Path(Image())));
      minihost::ClearFileFaults();
      const std::string reason = minihost::ToUtf8(minihost::SaveFailureReason());
      EXPECT_EQ(reason.rfind(Path("out."), 0), 0u) << reason;
      EXPECT_NE(reason.find("Operation not permitted"), std::string::npos) << reason;
      EXPECT_TRUE(TakeSnapshot(directory) == older) << "the older set changed or a file was left";
    }
  }
}

// An output that has the name of one of its own side files would be replaced
// by it: refused before anything is written.
TEST_P(Transaction, AnOutputNamedAsItsOwnSideFileIsRefused) {
  for (const char* name : {"x.prj", "x.www"}) {
    SCOPED_TRACE(name);
    std::FILE* older = std::fopen(Path(name).c_str(), "w");
    std::fputs("an older file", older);
    std::fclose(older);
    const Snapshot before = TakeSnapshot(directory);
    EXPECT_THROW(SaveInTransaction(Case(), Source(Case()), Path(name)), TerrError);
    EXPECT_TRUE(TakeSnapshot(directory) == before);
    std::filesystem::remove(Path(name));
  }
}

// Links at names of the set are replaced or removed as links: the files they
// point to stay byte-identical, and GDAL finds no stale mask or .prj.
TEST_P(Transaction, LinksInTheSetAreReplacedOrRemovedAsLinks) {
  ASSERT_EQ(::mkdir(Path("keep").c_str(), 0755), 0);
  for (const char* name : {"image", "mask", "prj"}) {
    std::FILE* file = std::fopen(Path(std::string("keep/") + name).c_str(), "w");
    std::fputs(name, file);
    std::fclose(file);
  }
  ASSERT_EQ(::symlink("keep/image", Path(Image()).c_str()), 0);
  ASSERT_EQ(::symlink("keep/mask", Path(Image() + ".msk").c_str()), 0);
  ASSERT_EQ(::symlink("keep/prj", Path("out.prj").c_str()), 0);
  const Snapshot kept = TakeSnapshot(Path("keep"));
  auto source = Source(Case());
  source->SetGeoreferencing(minihost::Georeferencing());
  ASSERT_TRUE(SaveInTransaction(Case(), source, Path(Image())));
  EXPECT_EQ(Names(TakeSnapshot(directory)),
            (std::vector<std::string>{"keep", Image(), Image() + ".aux.xml"}));
  struct stat image;
  ASSERT_EQ(::lstat(Path(Image()).c_str(), &image), 0);
  EXPECT_TRUE(S_ISREG(image.st_mode));
  EXPECT_TRUE(TakeSnapshot(Path("keep")) == kept);
}

// SIGKILL ends saves at several points without their clean-up; each next
// save into the directory removes what the dead ones left and nothing else.
TEST_P(Transaction, TheNextSaveRemovesWhatKilledSavesLeft) {
  const SaveCase big = Big();
  const int reads = ImageReads(big);
  ASSERT_GE(reads, 3);
  const Snapshot older = WriteOlderSet();
  for (int at : {1, reads / 2, reads - 1}) {
    SCOPED_TRACE(at);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      minihost::HandleSaveSignals();
      auto source = boost::make_shared<ActingSource>(big, at, [] { ::raise(SIGKILL); });
      ::_exit(Fails([&] { return SaveInTransaction(big, source, Path(Image())); }) ? 3 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    const Snapshot killed = TakeSnapshot(directory);
    EXPECT_EQ(killed.size() - WithoutTemporaries(killed).size(), 1u) << "this kill's temporary alone";
    EXPECT_TRUE(WithoutTemporaries(killed) == older);
  }
  // A user's file that only looks like a temporary stays.
  std::FILE* lookalike = std::fopen(Path(".~save-notes").c_str(), "w");
  std::fclose(lookalike);
  ASSERT_TRUE(SaveInTransaction(Case(), Source(Case()), Path("next." + Case().Extension())));
  EXPECT_TRUE(testsupport::FileExists(Path(".~save-notes")));
  std::filesystem::remove(Path(".~save-notes"));
  Snapshot cleaned = TakeSnapshot(directory);
  for (auto entry = cleaned.begin(); entry != cleaned.end();)
    entry = entry->first.rfind("next.", 0) == 0 ? cleaned.erase(entry) : std::next(entry);
  EXPECT_TRUE(cleaned == older) << "a temporary of a killed save was left";
}

// A save paused in another process keeps its temporary while a save into the
// same directory cleans up, and then completes.
TEST_P(Transaction, ALiveSavesTemporaryIsNeverRemoved) {
  const SaveCase big = Big();
  const int halfway = ImageReads(big) / 2;
  int paused[2], resume[2];
  ASSERT_EQ(::pipe(paused), 0);
  ASSERT_EQ(::pipe(resume), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto source = boost::make_shared<ActingSource>(big, halfway, [&] {
      char byte = 'p';
      if (::write(paused[1], &byte, 1) != 1 || ::read(resume[0], &byte, 1) != 1) ::_exit(4);
    });
    ::_exit(SaveInTransaction(big, source, Path(Image())) ? 0 : 1);
  }
  char byte = 0;
  ASSERT_EQ(::read(paused[0], &byte, 1), 1);
  std::vector<std::string> live;
  for (const auto& entry : TakeSnapshot(directory))
    if (IsTemporary(entry.first)) live.push_back(entry.first);
  EXPECT_EQ(live.size(), 1u);
  EXPECT_TRUE(SaveInTransaction(Case(), Source(Case()), Path("other." + Case().Extension())));
  for (const std::string& name : live) EXPECT_TRUE(testsupport::FileExists(Path(name))) << name;
  ASSERT_EQ(::write(resume[1], &byte, 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  for (int fd : {paused[0], paused[1], resume[0], resume[1]}) ::close(fd);
  const Snapshot after = TakeSnapshot(directory);
  EXPECT_TRUE(WithoutTemporaries(after) == after) << "a temporary was left";
  const testsupport::DecodedImage decoded =
      Case().jpeg ? testsupport::DecodeJpeg(after.at(Image())) : testsupport::DecodePng(after.at(Image()));
  EXPECT_EQ(decoded.width, big.width);
}

// The output directory renamed, and its name taken by a link to another
// directory, while the image is written: the save completes inside the
// renamed directory, or fails (a failing auxiliary transfer) and leaves
// it empty; nothing lands in the other directory or stays behind.
TEST_P(Transaction, ADirectoryMovedMidwayKeepsTheWholeSave) {
  const SaveCase big = Big();
  const int halfway = ImageReads(big) / 2;
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "failing save" : "completed save");
    for (const char* name : {"d", "moved", "elsewhere"}) std::filesystem::remove_all(Path(name));
    ASSERT_EQ(::mkdir(Path("d").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(Path("elsewhere").c_str(), 0755), 0);
    auto source = boost::make_shared<ActingSource>(big, halfway, [this, fails] {
      ASSERT_EQ(::rename(Path("d").c_str(), Path("moved").c_str()), 0);
      ASSERT_EQ(::symlink("elsewhere", Path("d").c_str()), 0);
      if (fails) minihost::FailNextAuxCall("TransferStatisticsAndPyramids");
    });
    const bool saved = !Fails([&] { return SaveInTransaction(big, source, Path("d/" + Image())); });
    minihost::ClearAuxFaults();
    EXPECT_EQ(saved, !fails);
    const std::vector<std::string> set = {"out." + Case().WorldExtension(), Image(), Image() + ".aux.xml",
                                          "out.prj"};
    EXPECT_EQ(Names(TakeSnapshot(Path("moved"))), fails ? std::vector<std::string>() : set);
    EXPECT_TRUE(TakeSnapshot(Path("elsewhere")).empty());
  }
}

TEST_P(Transaction, AWriteProtectedOutputIsNotReplaced) {
  const Snapshot older = WriteOlderSet();
  ASSERT_EQ(::chmod(Path(Image()).c_str(), 0444), 0);
  EXPECT_FALSE(SaveInTransaction(Case(), Source(Case()), Path(Image())));
  EXPECT_NE(minihost::SaveFailureReason().find(L"Permission denied"), std::wstring::npos)
      << minihost::ToUtf8(minihost::SaveFailureReason());
  EXPECT_TRUE(TakeSnapshot(directory) == older);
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
  EXPECT_EQ(Names(TakeSnapshot(directory)), (std::vector<std::string>{Image(), Image() + ".aux.xml"}));

  WriteOlderSet();
  std::filesystem::copy_file(Path("out.prj"), Path("out.other"));
  ASSERT_TRUE(SaveInTransaction(Case(), source, Path(Image())));
  std::vector<std::string> kept = {Image(), Image() + ".aux.xml", "out.other", "out.prj"};
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(Names(TakeSnapshot(directory)), kept);

  std::filesystem::remove(Path("out.other"));
  WriteOlderSet();
  minihost::SetPreference(Category(), L"create_world_file", L"false");
  minihost::SetPreference(Category(), L"create_prj_file", L"false");
  ASSERT_TRUE(SaveInTransaction(Case(), Source(Case()), Path(Image())));
  EXPECT_EQ(Names(TakeSnapshot(directory)), (std::vector<std::string>{Image(), Image() + ".aux.xml"}));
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
  const Snapshot older = TakeSnapshot(directory);
  EXPECT_EQ(older.count(Image() + ".msk"), Case().jpeg ? 1u : 0u);

  minihost::FailNextAuxCall("TransferBandNaming");
  EXPECT_TRUE(Fails([&] { return SaveInTransaction(Case(), masked(), Path(Image())); }));
  minihost::ClearAuxFaults();
  EXPECT_TRUE(TakeSnapshot(directory) == older) << "the older set changed or a file was left";

  ASSERT_TRUE(SaveInTransaction(Case(), Source(Case()), Path(Image())));
  EXPECT_EQ(TakeSnapshot(directory).count(Image() + ".msk"), 0u);
}

// GDAL would serve an older image's overviews for the new one.
TEST_P(Transaction, OverviewsOfAnEarlierImageAreRemoved) {
  for (const char* overviews : {".ovr", ".msk.ovr", ".aux"}) {
    std::ofstream(Path(Image() + overviews)) << "older overviews";
  }
  ASSERT_TRUE(SaveInTransaction(Case(), Source(Case()), Path(Image())));
  for (const char* overviews : {".ovr", ".msk.ovr", ".aux"})
    EXPECT_FALSE(std::filesystem::exists(Path(Image() + overviews))) << overviews;
}

TEST_P(Transaction, ADeviceGetsTheImageAloneAndNoSideFiles) {
  ASSERT_TRUE(SaveInTransaction(Case(), Source(Case()), "/dev/null"));
  for (const char* side : {"/dev/null.wld", "/dev/null.prj", "/dev/null.aux.xml"})
    EXPECT_FALSE(testsupport::FileExists(side)) << side;
  struct stat info;
  ASSERT_EQ(::stat("/dev/null", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
}

// /dev/shm is an ordinary directory: an older image there is replaced by a
// whole set, not written through.
TEST_P(Transaction, AnOlderImageInDevShmIsReplacedByAWholeSet) {
  char pattern[] = "/dev/shm/transaction.XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string shm = pattern;
  const std::string image = shm + "/" + Image();
  std::FILE* older = std::fopen(image.c_str(), "wb");
  ASSERT_NE(older, nullptr);
  std::fputs("older", older);
  std::fclose(older);
  EXPECT_TRUE(SaveInTransaction(Case(), Source(Case()), image));
  EXPECT_EQ(Names(TakeSnapshot(shm)), (std::vector<std::string>{"out." + Case().WorldExtension(), Image(),
                                                                Image() + ".aux.xml", "out.prj"}));
  std::filesystem::remove_all(shm);
}

// /dev/stdout, a link into /proc, with standard output redirected to a file:
// written through, never replaced, no file created in /dev.
TEST_P(Transaction, DevStdoutIsWrittenThroughAndNeverReplaced) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int file = ::open(Path("redirected").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (file < 0 || ::dup2(file, STDOUT_FILENO) < 0) ::_exit(4);
    ::_exit(SaveInTransaction(Case(), Source(Case()), "/dev/stdout") ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  struct stat link;
  ASSERT_EQ(::lstat("/dev/stdout", &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
  for (const auto& entry : std::filesystem::directory_iterator("/dev"))
    EXPECT_FALSE(IsTemporary(entry.path().filename().string())) << entry.path();
  const std::vector<uint8_t> bytes = testsupport::ReadFileBytes(Path("redirected"));
  const testsupport::DecodedImage decoded =
      Case().jpeg ? testsupport::DecodeJpeg(bytes) : testsupport::DecodePng(bytes);
  EXPECT_EQ(decoded.error, "");
  EXPECT_EQ(Names(TakeSnapshot(directory)), std::vector<std::string>{"redirected"});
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
    const Snapshot before = TakeSnapshot(directory);
    EXPECT_TRUE(SaveInTransaction(Case(), Source(Case()), spelling + std::to_string(fd)));
    ::close(fd);
    std::vector<uint8_t> expected = {'o', 'l', 'd', '\n'};
    expected.insert(expected.end(), image.begin(), image.end());
    Snapshot after = TakeSnapshot(directory);
    EXPECT_TRUE(after["app.log"] == expected);
    after["app.log"] = before.at("app.log");
    EXPECT_TRUE(after == before) << "nothing else is written";
  }
}

// Processes saving different rasters into one name, every other one with a
// mask: the final set is one run's complete set (image width, world-file
// pixel size and the JPEG's .msk agree), every process succeeded, no
// temporary file is left.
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
      if (i % 2 == 0) {
        std::vector<uint8_t> mask(static_cast<size_t>(mine.width * mine.height), 255);
        mask[0] = 0;
        source->SetMask(mask);
      }
      ::_exit(SaveInTransaction(mine, source, Path(Image())) ? 0 : 1);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  const std::vector<uint8_t> bytes = testsupport::ReadFileBytes(Path(Image()));
  const testsupport::DecodedImage decoded =
      Case().jpeg ? testsupport::DecodeJpeg(bytes) : testsupport::DecodePng(bytes);
  ASSERT_EQ(decoded.error, "");
  const int run = static_cast<int>(decoded.width - Case().width);
  ASSERT_GE(run, 0);
  ASSERT_LT(run, kProcesses);
  std::vector<std::string> set = {"out." + Case().WorldExtension(), Image(), Image() + ".aux.xml", "out.prj"};
  if (Case().jpeg && run % 2 == 0) set.insert(set.begin() + 3, Image() + ".msk");
  EXPECT_EQ(Names(TakeSnapshot(directory)), set);
  const std::vector<uint8_t> world = testsupport::ReadFileBytes(Path("out." + Case().WorldExtension()));
  EXPECT_EQ(std::stod(std::string(world.begin(), world.end())), 1.0 + run);
  const std::vector<uint8_t> aux = testsupport::ReadFileBytes(Path(Image() + ".aux.xml"));
  const std::string text(aux.begin(), aux.end());
  EXPECT_NE(text.find(", " + std::to_string(1 + run) + ", "), std::string::npos) << text;
}

// A link at a name of the set that points to a FIFO or a block device is
// replaced as a link: the save neither hangs on the FIFO nor writes the
// device, which stays byte-identical.
TEST_P(Transaction, LinksToAFifoOrADeviceAreReplacedAsLinks) {
  ASSERT_EQ(::mkdir(Path("keep").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(Path("keep/fifo").c_str(), 0644), 0);
  std::vector<std::string> targets = {"keep/fifo"};
  testsupport::LoopDevice loop(Path("keep/disk.img"), 1 << 20);
  if (loop.Device().empty()) {
    std::printf("[ INFO ] no loop device (%s): links to a FIFO alone\n", loop.WhyNot().c_str());
  } else {
    targets.push_back(loop.Device());
  }
  const Snapshot kept = TakeSnapshot(Path("keep"));
  const std::vector<std::string> names = {Image(), "out." + Case().WorldExtension(), "out.prj",
                                          Image() + ".aux.xml"};
  for (const std::string& target : targets) {
    SCOPED_TRACE(target);
    for (const std::string& name : names) {
      std::filesystem::remove(Path(name));
      ASSERT_EQ(::symlink(target.c_str(), Path(name).c_str()), 0);
    }
    ASSERT_TRUE(SaveInTransaction(Case(), Source(Case()), Path(Image())));
    for (const std::string& name : names) {
      struct stat info;
      ASSERT_EQ(::lstat(Path(name).c_str(), &info), 0) << name;
      EXPECT_TRUE(S_ISREG(info.st_mode)) << name;
    }
    EXPECT_TRUE(TakeSnapshot(Path("keep")) == kept);
  }
}

const char* killAtStep = nullptr;

void KillAtStep(const char* step) {
  if (killAtStep != nullptr && std::strcmp(step, killAtStep) == 0) ::raise(SIGKILL);
}

// Where the file system cannot exchange (FUSE, exFAT), a commit killed at
// any of its steps leaves a whole image at the name, and the next save into
// the directory leaves the older set as it was: a file kept aside under a
// name that says whose it is goes back.
TEST_P(Transaction, AFallbackCommitKilledAtAnyStepLosesNoImage) {
  struct Method {
    bool link;
    const char* steps[2];
  };
  const Method methods[] = {{true, {"link aside", "rename in"}}, {false, {"move aside", "rename in"}}};
  const Snapshot older = WriteOlderSet();
  for (const Method& method : methods) {
    for (const char* step : method.steps) {
      SCOPED_TRACE(std::string(method.link ? "hard link, " : "no hard link, ") + step);
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        minihost::UseCommitMethods(false, method.link);
        killAtStep = step;
        minihost::SetCommitStepHook(&KillAtStep);
        ::_exit(SaveInTransaction(Case(), Source(Case()), Path(Image())) ? 0 : 3);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
      if (method.link) {
        EXPECT_TRUE(TakeSnapshot(directory).at(Image()) == older.at(Image()));
      }
      ASSERT_TRUE(SaveInTransaction(Case(), Source(Case()), Path("next." + Case().Extension())));
      Snapshot after = TakeSnapshot(directory);
      for (auto entry = after.begin(); entry != after.end();)
        entry = entry->first.rfind("next.", 0) == 0 ? after.erase(entry) : std::next(entry);
      EXPECT_TRUE(after == older) << "the older set changed or a file was left";
    }
  }
}

// Without the exchange, and without hard links too, a commit replaces the
// whole older set, and one failing at any rename is undone.
TEST_P(Transaction, TheFallbackCommitsReplaceOrUndoTheWholeSet) {
  for (const bool link : {true, false}) {
    SCOPED_TRACE(link ? "hard link" : "no hard link");
    minihost::UseCommitMethods(false, link);
    const Snapshot older = WriteOlderSet();
    for (int k = 0; k < 4; ++k) {
      minihost::InjectRenameFault(k, EIO);
      EXPECT_FALSE(SaveInTransaction(Case(), Source(Case()), Path(Image()))) << k;
      minihost::ClearFileFaults();
      EXPECT_TRUE(TakeSnapshot(directory) == older) << k;
    }
    SaveCase other = Case();
    other.width += 1;
    ASSERT_TRUE(SaveInTransaction(other, Source(other), Path(Image())));
    const Snapshot after = TakeSnapshot(directory);
    EXPECT_EQ(Names(after), Names(older));
    EXPECT_FALSE(after.at(Image()) == older.at(Image()));
    minihost::UseCommitMethods(true, true);
  }
}

// The replacing files keep the older ones' owner, group, mode and extended
// attributes (ACL entries among them), given at the commit.
TEST_P(Transaction, ReplacedFilesKeepOwnerModeAndAttributes) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files another owner";
  WriteOlderSet();
  const std::vector<std::string> names = {Image(), "out." + Case().WorldExtension(), "out.prj",
                                          Image() + ".aux.xml"};
  for (const std::string& name : names) {
    ASSERT_EQ(::chown(Path(name).c_str(), 4321, 8765), 0);
    ASSERT_EQ(::chmod(Path(name).c_str(), 0640), 0);
    ASSERT_EQ(::setxattr(Path(name).c_str(), "user.note", "kept", 4, 0), 0) << std::strerror(errno);
  }
  ASSERT_TRUE(SaveInTransaction(Case(), Source(Case()), Path(Image())));
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    struct stat info;
    ASSERT_EQ(::lstat(Path(name).c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 4321u);
    EXPECT_EQ(info.st_gid, 8765u);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    char value[16] = {0};
    EXPECT_EQ(::getxattr(Path(name).c_str(), "user.note", value, sizeof value), 4);
    EXPECT_STREQ(value, "kept");
  }
}

// A write-only older set (0200), replaced by its owner: the save still reads
// its own image back for the .aux.xml and the .msk, and the new set is
// write-only too.
TEST_P(Transaction, AWriteOnlyOutputKeepsItsSideFiles) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to save as another user";
  std::vector<uint8_t> mask(static_cast<size_t>(Case().width * Case().height), 255);
  mask[0] = 0;
  auto source = Source(Case());
  source->SetMask(mask);
  ASSERT_TRUE(SaveInTransaction(Case(), source, Path(Image())));
  const std::vector<std::string> set = Names(TakeSnapshot(directory));
  ASSERT_EQ(::chown(directory.c_str(), 65534, 65534), 0);
  for (const std::string& name : set) {
    ASSERT_EQ(::chown(Path(name).c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(Path(name).c_str(), 0200), 0);
  }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(4);
    ::_exit(SaveInTransaction(Case(), source, Path(Image())) ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(Names(TakeSnapshot(directory)), set);
  for (const std::string& name : set) {
    struct stat info;
    ASSERT_EQ(::lstat(Path(name).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0200u) << name;
  }
}

// Another image of the output's stem owns the .prj too: a save whose
// coordinate system differs fails naming both files and the option, and
// changes nothing; one that writes the same .prj succeeds.
TEST_P(Transaction, AnotherImagesProjectionIsNotReplaced) {
  ASSERT_TRUE(SaveInTransaction(Case(), Source(Case()), Path("same." + Case().Extension())));
  std::filesystem::copy_file(Path("same.prj"), Path("out.prj"));
  std::FILE* tiff = std::fopen(Path("out.tif").c_str(), "w");
  std::fputs("another image", tiff);
  std::fclose(tiff);
  ASSERT_TRUE(SaveInTransaction(Case(), Source(Case()), Path(Image())));
  std::FILE* prj = std::fopen(Path("out.prj").c_str(), "w");
  std::fputs("PROJCS[\"another\"]", prj);
  std::fclose(prj);
  const Snapshot before = TakeSnapshot(directory);
  EXPECT_FALSE(SaveInTransaction(Case(), Source(Case()), Path(Image())));
  const std::string reason = minihost::ToUtf8(minihost::SaveFailureReason());
  EXPECT_NE(reason.find(Path("out.prj")), std::string::npos) << reason;
  EXPECT_NE(reason.find(Path("out.tif")), std::string::npos) << reason;
  EXPECT_NE(reason.find("PRJFILE=NO"), std::string::npos) << reason;
  EXPECT_TRUE(TakeSnapshot(directory) == before);
}

// A user's files named like temporaries stay; the files a library wrote
// beside a killed save's working file go with it.
TEST_P(Transaction, OnlyProvenTemporariesAndTheirCompanionsAreRemoved) {
  for (const char* name : {".~save-cafe-1-2", ".~save-1-2-3-4", ".~save-notes", ".~older-00000000-out.jpg"}) {
    std::FILE* file = std::fopen(Path(name).c_str(), "w");
    std::fclose(file);
  }
  const Snapshot users = TakeSnapshot(directory);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    minihost::ScratchFile working(Path(Image()), {".aux.xml", ".msk"});
    for (const char* suffix : {".aux.xml", ".msk"}) {
      std::FILE* companion = std::fopen((working.Path() + suffix).c_str(), "w");
      std::fclose(companion);
    }
    char byte = 'r';
    if (::write(ready[1], &byte, 1) != 1) ::_exit(4);
    ::raise(SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::close(ready[0]);
  ::close(ready[1]);
  EXPECT_EQ(TakeSnapshot(directory).size(), users.size() + 3) << "the working file and its two companions";
  ASSERT_TRUE(SaveInTransaction(Case(), Source(Case()), Path("next." + Case().Extension())));
  Snapshot after = TakeSnapshot(directory);
  for (auto entry = after.begin(); entry != after.end();)
    entry = entry->first.rfind("next.", 0) == 0 ? after.erase(entry) : std::next(entry);
  EXPECT_TRUE(after == users);
}

// Signals and processes: an ignored SIGHUP (nohup) stays ignored, so the save
// completes; a forked child's SIGTERM removes none of its parent's files.
TEST_P(Transaction, IgnoredSignalsAndForkedChildrenLeaveSavesAlone) {
  const SaveCase big = Big();
  const int halfway = ImageReads(big) / 2;
  const pid_t nohup = ::fork();
  ASSERT_GE(nohup, 0);
  if (nohup == 0) {
    ::signal(SIGHUP, SIG_IGN);
    minihost::HandleSaveSignals();
    auto source = boost::make_shared<ActingSource>(big, halfway, [] { ::raise(SIGHUP); });
    ::_exit(SaveInTransaction(big, source, Path(Image())) ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(nohup, &status, 0), nohup);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(TakeSnapshot(directory).size(), 4u);

  const pid_t parent = ::fork();
  ASSERT_GE(parent, 0);
  if (parent == 0) {
    minihost::HandleSaveSignals();
    minihost::ScratchFile working(Path(Image()), {});
    const pid_t child = ::fork();
    if (child == 0) ::raise(SIGTERM);
    int childStatus = 0;
    if (child < 0 || ::waitpid(child, &childStatus, 0) != child || !WIFSIGNALED(childStatus)) ::_exit(4);
    struct stat info;
    ::_exit(::stat(working.Path().c_str(), &info) == 0 ? 0 : 3);
  }
  ASSERT_EQ(::waitpid(parent, &status, 0), parent);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Another process's flock on the directory: the save waits a bounded time,
// says why it failed and changes nothing; a signal while it waits ends it
// at once, leaving nothing.
TEST_P(Transaction, AnOutsideLockOnTheDirectoryNeverHangsASave) {
  const Snapshot older = WriteOlderSet();
  const int locked = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(locked, 0);
  ASSERT_EQ(::flock(locked, LOCK_EX), 0);
  minihost::SetDirectoryLockWait(200);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(locked);  // the lock is the parent's open file, held by the parent
    const bool saved = SaveInTransaction(Case(), Source(Case()), Path(Image()));
    const std::string reason = minihost::ToUtf8(minihost::SaveFailureReason());
    ::_exit(!saved && reason.find("another process holds a lock") != std::string::npos ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(TakeSnapshot(directory) == older);

  minihost::SetDirectoryLockWait(60000);
  const pid_t waiting = ::fork();
  ASSERT_GE(waiting, 0);
  if (waiting == 0) {
    ::close(locked);
    minihost::HandleSaveSignals();
    ::_exit(SaveInTransaction(Case(), Source(Case()), Path(Image())) ? 0 : 3);
  }
  ::usleep(300 * 1000);
  ASSERT_EQ(::kill(waiting, SIGINT), 0);
  ASSERT_EQ(::waitpid(waiting, &status, 0), waiting);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  EXPECT_TRUE(TakeSnapshot(directory) == older);
  minihost::SetDirectoryLockWait(30000);
  ::close(locked);
}

// A directory that can be written but not read: the save succeeds and warns
// that it can neither lock nor clean the directory.
TEST_P(Transaction, AnUnreadableDirectoryWarnsOfWhatItCannotGive) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to save as another user";
  ASSERT_EQ(::chmod(directory.c_str(), 0711), 0);
  ASSERT_EQ(::mkdir(Path("dropbox").c_str(), 0733), 0);
  ASSERT_EQ(::chmod(Path("dropbox").c_str(), 0733), 0);  // root's: others may write, not read
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(4);
    minihost::LogCapture capture;
    if (!SaveInTransaction(Case(), Source(Case()), Path("dropbox/" + Image()))) ::_exit(3);
    for (const auto& warning : capture.Warnings()) {
      if (warning.second.find(L"can be written but not read") != std::wstring::npos) ::_exit(0);
    }
    ::_exit(5);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(
      Names(TakeSnapshot(Path("dropbox"))),
      (std::vector<std::string>{"out." + Case().WorldExtension(), Image(), Image() + ".aux.xml", "out.prj"}));
}

INSTANTIATE_TEST_SUITE_P(Saves, Transaction, ::testing::ValuesIn(kSmallSaves), CaseName);

}  // namespace
