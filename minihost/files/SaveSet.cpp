// The pending files of a save, their commit and their discarding.

#include "minihost/files/SaveSet.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "host/Georeferencing.h"
#include "host/TfioFile.h"
#include "host/TtxtText.h"
#include "minihost/base/Utf8.h"
#include "minihost/files/SaveSignals.h"
#include "minihost/files/StreamOutput.h"

namespace minihost {
namespace saveset {

struct PendingFile {
  std::wstring finalPath;
  std::string target;     // where the commit renames it: finalPath, or what a link there points to
  std::string temporary;  // where it is written
  int slot;               // its signal-handler slot
};

struct Save {
  explicit Save(bool replaces) : replacesOutputSet(replaces) {}
  bool replacesOutputSet;
  std::wstring output;  // the first file the save creates
  bool outputIsDevice = false;
  std::vector<PendingFile> files;
  std::vector<std::wstring> direct;  // written straight into (devices, FIFOs)
};

namespace {

thread_local Save* current = nullptr;

struct Failure {
  std::wstring path;
  int errorNumber = 0;
};
thread_local Failure failure;

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A short hidden name, unique to this process, so that a temporary name is
// never longer than a name that can be saved.
std::string TemporaryName() {
  static std::atomic<unsigned> counter{0};
  static const unsigned salt = std::random_device{}();
  char name[64];
  std::snprintf(name, sizeof name, ".~save-%x-%x-%x", static_cast<unsigned>(::getpid()), salt, counter++);
  return name;
}

const PendingFile* Find(const Save& save, const std::wstring& finalPath) {
  for (const PendingFile& file : save.files) {
    if (file.finalPath == finalPath) return &file;
  }
  return nullptr;
}

bool IsDirect(const Save& save, const std::wstring& finalPath) {
  for (const std::wstring& path : save.direct) {
    if (path == finalPath) return true;
  }
  return false;
}

void Remove(PendingFile& file) {
  ::unlink(file.temporary.c_str());
  savesignals::Unregister(file.slot);
}

int Fail(const std::wstring& finalPath, int errorNumber) {
  RecordFailure(finalPath, errorNumber);
  errno = errorNumber;
  return -1;
}

// What a link at path points to, so that the file behind it is replaced.
std::string Target(const std::string& path) {
  struct stat link;
  if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  const std::string target(resolved);
  std::free(resolved);
  return target;
}

// Writing over a file needs write permission; root passes the access check,
// so a file with no write bit at all is respected as write-protected too.
int WriteProtection(const std::string& path, const struct stat& info) {
  if (::access(path.c_str(), W_OK) != 0) return errno;
  return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ? EACCES : 0;
}

std::wstring StemOf(const std::wstring& path) {
  TtxtTextU stem(tfnp_FileNameGet(path.c_str(), 15, -1, nullptr));
  return stem.IsEmpty() ? path : std::wstring(stem.Get());
}

void RemoveIfStaleRegularFile(const Save& save, const std::wstring& path) {
  if (Find(save, path) != nullptr || IsDirect(save, path)) return;
  const std::string name = ToUtf8(path);
  struct stat info;
  if (::lstat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode)) ::unlink(name.c_str());
}

// A .prj is named by the stem alone, so another dataset of that stem (photo.jpg
// beside photo.png) may own it: any other entry "<stem>.*" keeps it.
bool AnotherDatasetMayOwn(const std::wstring& prj, const std::vector<std::wstring>& ours) {
  const std::string prjPath = ToUtf8(prj);
  const std::string prjName = NameOf(prjPath);
  const std::string prefix = prjName.substr(0, prjName.size() - 3);  // "<stem>."
  DIR* directory = ::opendir(DirectoryOf(prjPath).c_str());
  if (directory == nullptr) return true;
  bool owned = false;
  while (dirent* entry = ::readdir(directory)) {
    const std::string name = entry->d_name;
    if (name == prjName || name.compare(0, prefix.size(), prefix) != 0) continue;
    bool isOurs = false;
    for (const std::wstring& path : ours) isOurs = isOurs || NameOf(ToUtf8(path)) == name;
    if (!isOurs) owned = true;
  }
  ::closedir(directory);
  return owned;
}

// The side files an earlier export under the output's name left and this
// save did not write.
void RemoveStaleSideFiles(const Save& save) {
  TtxtTextU world(twff_FileNameCreate(save.output.c_str()));
  std::vector<std::wstring> sideFiles = {save.output + L".aux.xml", save.output + L".msk"};
  if (!world.IsEmpty()) sideFiles.push_back(world.Get());
  for (const std::wstring& path : sideFiles) RemoveIfStaleRegularFile(save, path);
  const std::wstring prj = StemOf(save.output) + L".prj";
  std::vector<std::wstring> ours = sideFiles;
  ours.push_back(save.output);
  if (!AnotherDatasetMayOwn(prj, ours)) RemoveIfStaleRegularFile(save, prj);
}

// Holds an exclusive lock on a directory, so that commits into it follow one
// another and each leaves one save's complete set.
class DirectoryLock {
 public:
  explicit DirectoryLock(const std::string& directory)
      : fd_(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0) return;
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
  ~DirectoryLock() {
    if (fd_ >= 0) ::close(fd_);
  }

 private:
  int fd_;
};

bool CommitSave(Save& save) {
  if (save.files.empty()) return true;
  DirectoryLock lock(DirectoryOf(save.files.front().target));
  savesignals::CommitGuard guard;
  size_t renamed = 0;
  for (; renamed < save.files.size(); ++renamed) {
    PendingFile& file = save.files[renamed];
    if (::rename(file.temporary.c_str(), file.target.c_str()) != 0) {
      RecordFailure(file.finalPath, errno);
      break;
    }
    savesignals::Unregister(file.slot);
  }
  const bool committed = renamed == save.files.size();
  for (size_t i = renamed; i < save.files.size(); ++i) Remove(save.files[i]);
  if (committed && save.replacesOutputSet && !save.outputIsDevice) RemoveStaleSideFiles(save);
  save.files.clear();
  return committed;
}

void DiscardSave(Save& save) {
  for (PendingFile& file : save.files) Remove(file);
  save.files.clear();
}

}  // namespace

SaveScope::SaveScope(bool replacesOutputSet) : save_(new Save(replacesOutputSet)), previous_(current) {
  current = save_.get();
  if (previous_ == nullptr) failure = Failure();
  // A file-size limit an earlier save on this thread hit says nothing of this one.
  if (previous_ == nullptr) savesignals::ClearFileSizeExceeded();
}

SaveScope::~SaveScope() {
  DiscardSave(*save_);
  current = previous_;
}

bool SaveScope::Commit() {
  current = previous_;
  return CommitSave(*save_);
}

void SaveScope::Discard() {
  current = previous_;
  DiscardSave(*save_);
}

bool Open() { return current != nullptr; }

int Create(const std::wstring& finalPath, Placement& placement, std::string& temporaryPath) {
  placement = Placement::Pending;
  if (current == nullptr) return Fail(finalPath, EINVAL);
  Save& save = *current;
  Withdraw(finalPath);
  const bool isOutput = save.output.empty();
  if (isOutput) save.output = finalPath;
  if (save.outputIsDevice) {
    placement = Placement::Skipped;
    errno = 0;
    return -1;
  }
  // A descriptor of this process is written through as a stream; nothing is
  // created under /dev or /proc.
  int descriptor;
  switch (ClassifyStreamOutput(ToUtf8(finalPath), descriptor)) {
    case StreamOutputKind::Descriptor:
      placement = Placement::Direct;
      save.direct.push_back(finalPath);
      if (isOutput) save.outputIsDevice = true;
      errno = 0;
      return -1;
    case StreamOutputKind::Refused:
      return Fail(finalPath, EPERM);
    case StreamOutputKind::File:
      break;
  }
  const std::string target = Target(ToUtf8(finalPath));
  struct stat info;
  const bool exists = ::stat(target.c_str(), &info) == 0;
  if (exists && S_ISDIR(info.st_mode)) return Fail(finalPath, EISDIR);
  if (exists && !S_ISREG(info.st_mode)) {
    placement = Placement::Direct;
    save.direct.push_back(finalPath);
    if (isOutput) save.outputIsDevice = true;
    errno = 0;
    return -1;
  }
  if (exists) {
    if (const int protection = WriteProtection(target, info)) return Fail(finalPath, protection);
  }
  if (NameOf(target).size() > NAME_MAX || target.size() >= PATH_MAX) return Fail(finalPath, ENAMETOOLONG);
  const std::string directory = DirectoryOf(target);
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temporaryPath = directory + "/" + TemporaryName();
    fd = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return Fail(finalPath, errno);
  }
  if (fd < 0) return Fail(finalPath, EEXIST);
  // A replaced file keeps its mode, as one overwritten in place does.
  if (exists) (void)::fchmod(fd, info.st_mode & 07777);
  save.files.push_back(PendingFile{finalPath, target, temporaryPath, savesignals::Register(temporaryPath)});
  return fd;
}

std::string ReadPath(const std::wstring& finalPath) {
  if (current != nullptr) {
    if (const PendingFile* file = Find(*current, finalPath)) return file->temporary;
  }
  return ToUtf8(finalPath);
}

bool IsStale(const std::wstring& finalPath) {
  return current != nullptr && Find(*current, finalPath) == nullptr && !IsDirect(*current, finalPath);
}

bool Withdraw(const std::wstring& finalPath) {
  if (current == nullptr) return false;
  std::vector<PendingFile>& files = current->files;
  for (auto file = files.begin(); file != files.end(); ++file) {
    if (file->finalPath == finalPath) {
      Remove(*file);
      files.erase(file);
      return true;
    }
  }
  return false;
}

void RecordFailure(const std::wstring& path, int errorNumber) {
  if (current != nullptr && failure.errorNumber != 0) return;
  failure.path = path;
  failure.errorNumber = errorNumber;
}

bool FileSizeExceeded() { return savesignals::FileSizeExceeded(); }

std::wstring FailureText() {
  if (failure.errorNumber == 0) return std::wstring();
  return failure.path + L": " + FromUtf8(std::strerror(failure.errorNumber));
}

}  // namespace saveset
}  // namespace minihost
