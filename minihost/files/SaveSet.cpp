// The pending files of a save, their commit and their discarding.

#include "minihost/files/SaveSet.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include "minihost/base/Utf8.h"
#include "minihost/files/OutputDirectory.h"
#include "minihost/files/OutputSet.h"
#include "minihost/files/SaveSignals.h"
#include "minihost/files/SetCommit.h"
#include "minihost/files/StreamOutput.h"

namespace minihost {
namespace saveset {

struct PendingFile {
  std::wstring finalPath;
  OutputDirectory* directory;
  std::string name;       // its final name in directory
  std::string temporary;  // the name it is written under in directory
  int lock;               // held open for its lifetime: marks it as a live save's file
  int slot;               // its signal-handler slot
};

struct Save {
  explicit Save(bool replaces) : replacesOutputSet(replaces) {}
  bool replacesOutputSet;
  std::wstring output;  // the first file the save creates
  bool outputIsDevice = false;
  std::vector<std::unique_ptr<OutputDirectory>> directories;  // each opened once
  std::vector<PendingFile> files;
  std::vector<std::wstring> direct;  // written straight into (devices, FIFOs)
};

namespace {

thread_local Save* current = nullptr;

struct Failure {
  std::wstring path;
  int errorNumber = 0;
  std::wstring text;  // in place of the system's reason, when set
};
thread_local Failure failure;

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
  ::unlinkat(file.directory->Descriptor(), file.temporary.c_str(), 0);
  savesignals::Unregister(file.slot);
  ::close(file.lock);
}

int Fail(const std::wstring& finalPath, int errorNumber) {
  RecordFailure(finalPath, errorNumber);
  errno = errorNumber;
  return -1;
}

// The save's descriptor of the directory at path, opened on first use; one
// per directory, however it is named. Null with errno set.
OutputDirectory* DirectoryFor(Save& save, const std::string& path) {
  for (const auto& directory : save.directories) {
    if (directory->Path() == path) return directory.get();
  }
  std::unique_ptr<OutputDirectory> opened = OutputDirectory::Open(path);
  if (opened == nullptr) return nullptr;
  for (const auto& directory : save.directories) {
    if (directory->Device() == opened->Device() && directory->Inode() == opened->Inode())
      return directory.get();
  }
  save.directories.push_back(std::move(opened));
  return save.directories.back().get();
}

// Writing over a file needs write permission; root passes the access check,
// so a file with no write bit at all is respected as write-protected too.
int WriteProtection(int directory, const std::string& name, const struct stat& info) {
  if (::faccessat(directory, name.c_str(), W_OK, 0) != 0) return errno;
  return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ? EACCES : 0;
}

// Names compared as a file system that folds case (exFAT, FAT) does, so that
// no spelling of another dataset's name is missed.
bool FoldedEqual(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// A .prj is named by the stem alone, so another dataset of that stem (photo.jpg
// beside photo.png) may own it: any other entry "<stem>.*" does (its name goes
// to other, the shortest such one). True with other empty when the directory
// cannot be listed.
bool AnotherDatasetMayOwn(const OutputDirectory& directory, const std::string& prjName,
                          const std::vector<std::wstring>& ours, std::string& other) {
  other.clear();
  const std::string prefix = prjName.substr(0, prjName.size() - 3);  // "<stem>."
  const int listing = ::openat(directory.Descriptor(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* entries = listing < 0 ? nullptr : ::fdopendir(listing);
  if (entries == nullptr) {
    if (listing >= 0) ::close(listing);
    return true;
  }
  while (const dirent* entry = ::readdir(entries)) {
    const std::string name = entry->d_name;
    if (FoldedEqual(name, prjName) || !FoldedEqual(name.substr(0, prefix.size()), prefix)) continue;
    bool isOurs = false;
    for (const std::wstring& path : ours) isOurs = isOurs || FoldedEqual(NameOf(ToUtf8(path)), name);
    if (!isOurs && (other.empty() || name.size() < other.size())) other = name;
  }
  ::closedir(entries);
  return !other.empty();
}

bool SameContents(int directory, const std::string& a, const std::string& b) {
  const int fds[2] = {::openat(directory, a.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC),
                      ::openat(directory, b.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
  bool same = fds[0] >= 0 && fds[1] >= 0;
  std::string contents[2];
  for (int i = 0; i < 2 && same; ++i) {
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fds[i], buffer, sizeof buffer)) > 0)
      contents[i].append(buffer, static_cast<size_t>(n));
    same = n == 0;
  }
  for (int fd : fds) {
    if (fd >= 0) ::close(fd);
  }
  return same && contents[0] == contents[1];
}

// The .prj of another image of the output's stem is that image's too: it is
// not replaced by another coordinate system (the same one may be written).
bool RefuseAnotherImagesProjection(Save& save) {
  const OutputSet set(save.output);
  const PendingFile* projection = Find(save, set.ProjectionFile());
  if (projection == nullptr) return false;
  const int directory = projection->directory->Descriptor();
  struct stat older;
  if (::fstatat(directory, projection->name.c_str(), &older, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(older.st_mode))
    return false;
  std::string other;
  if (!AnotherDatasetMayOwn(*projection->directory, projection->name, set.Files(), other) || other.empty() ||
      SameContents(directory, projection->temporary, projection->name))
    return false;
  failure.path = set.ProjectionFile();
  failure.errorNumber = EEXIST;
  failure.text = L"Refusing to replace " + set.ProjectionFile() + L": it is also the projection file of " +
                 FromUtf8(DirectoryOf(ToUtf8(set.ProjectionFile())) + "/" + other) +
                 L", and this save's coordinate system differs; save with -co PRJFILE=NO to leave it, "
                 L"or under another name.";
  return true;
}

// The names of the side files that an earlier export under the output's name
// may have left and this save did not write; the commit removes what is
// there once the directory is locked.
std::vector<StaleFile> StaleFiles(Save& save, std::vector<std::wstring>& paths) {
  std::vector<StaleFile> stale;
  const OutputSet set(save.output);
  OutputDirectory* directory = DirectoryFor(save, DirectoryOf(ToUtf8(save.output)));
  if (directory == nullptr) return stale;
  for (const std::wstring& path : set.SideFiles()) {
    if (Find(save, path) != nullptr || IsDirect(save, path)) continue;
    const std::string name = NameOf(ToUtf8(path));
    std::string other;
    if (path == set.ProjectionFile() && AnotherDatasetMayOwn(*directory, name, set.Files(), other)) continue;
    stale.push_back(StaleFile{directory, name});
    paths.push_back(path);
  }
  return stale;
}

void DiscardSave(Save& save) {
  for (PendingFile& file : save.files) Remove(file);
  save.files.clear();
}

bool CommitSave(Save& save) {
  if (save.files.empty()) return true;
  if (RefuseAnotherImagesProjection(save)) {
    DiscardSave(save);
    return false;
  }
  std::vector<CommitFile> files;
  for (const PendingFile& file : save.files)
    files.push_back(CommitFile{file.directory, file.temporary, file.name, file.lock});
  std::vector<std::wstring> stalePaths;
  const std::vector<StaleFile> stale = save.replacesOutputSet && !save.outputIsDevice
                                           ? StaleFiles(save, stalePaths)
                                           : std::vector<StaleFile>();
  size_t failedStep = 0;
  const bool committed = CommitSet(files, stale, failedStep);
  if (!committed) {
    RecordFailure(
        failedStep < files.size() ? save.files[failedStep].finalPath : stalePaths[failedStep - files.size()],
        errno);
  }
  for (PendingFile& file : save.files) {
    if (committed) {
      savesignals::Unregister(file.slot);
      ::close(file.lock);
    } else {
      Remove(file);
    }
  }
  save.files.clear();
  return committed;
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
  const std::string path = ToUtf8(finalPath);
  const std::string name = NameOf(path);
  if (name.empty() || name == "." || name == "..") return Fail(finalPath, EISDIR);
  if (name.size() > NAME_MAX) return Fail(finalPath, ENAMETOOLONG);
  OutputDirectory* directory = DirectoryFor(save, DirectoryOf(path));
  if (directory == nullptr) return Fail(finalPath, errno);
  // The name itself, never what a link there points to: the commit replaces
  // a link as a link. Only a device, FIFO or socket at the name is written into.
  struct stat own;
  mode_t mode = 0666;
  if (::fstatat(directory->Descriptor(), name.c_str(), &own, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISDIR(own.st_mode)) return Fail(finalPath, EISDIR);
    if (!S_ISREG(own.st_mode) && !S_ISLNK(own.st_mode)) {
      placement = Placement::Direct;
      save.direct.push_back(finalPath);
      if (isOutput) save.outputIsDevice = true;
      errno = 0;
      return -1;
    }
    if (S_ISREG(own.st_mode)) {
      if (const int protection = WriteProtection(directory->Descriptor(), name, own))
        return Fail(finalPath, protection);
      // Private until the commit gives it the older file's mode (KeptAttributes.h).
      mode = 0600;
    }
  }
  std::string temporary;
  int lock = -1;
  int slot = -1;
  const int fd = directory->CreateTemporary(mode, temporary, lock, slot);
  if (fd < 0) return Fail(finalPath, errno);
  save.files.push_back(PendingFile{finalPath, directory, name, temporary, lock, slot});
  temporaryPath = directory->PathTo(temporary);
  return fd;
}

std::string ReadPath(const std::wstring& finalPath) {
  if (current != nullptr) {
    if (const PendingFile* file = Find(*current, finalPath)) return file->directory->PathTo(file->temporary);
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
  failure = Failure{path, errorNumber, std::wstring()};
}

bool FileSizeExceeded() { return savesignals::FileSizeExceeded(); }

std::wstring FailureText() {
  if (failure.errorNumber == 0) return std::wstring();
  if (!failure.text.empty()) return failure.text;
  // The only lock a save waits for is its directory's (OutputDirectory::Lock).
  if (failure.errorNumber == EWOULDBLOCK)
    return failure.path + L": another process holds a lock on its directory";
  return failure.path + L": " + FromUtf8(std::strerror(failure.errorNumber));
}

}  // namespace saveset
}  // namespace minihost
