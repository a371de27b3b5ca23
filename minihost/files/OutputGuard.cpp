/*
 * Decides, before a save writes anything, whether a file it would create or replace is one that it
 * reads. InputFiles::Add asks GDAL for a dataset's files, follows virtual paths back to names on
 * disk and stores the device and inode of those that exist; Holding compares a path with that
 * store. CheckOutputSet puts the names from OutputSet through Holding once the names themselves
 * have passed. Inputs must therefore be added before the check, while they are on disk.
 */
#include "minihost/files/OutputGuard.h"

#include <cpl_string.h>
#include <dirent.h>
#include <fcntl.h>
#include <gdal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>

#include "minihost/base/Utf8.h"
#include "minihost/files/OutputDirectory.h"
#include "minihost/files/OutputSet.h"

namespace minihost {

namespace {

// Every file GDAL names for the dataset at input.
std::vector<std::string> ListedFiles(const std::string& input) {
  std::vector<std::string> files;
  static const bool registered = (GDALAllRegister(), true);
  (void)registered;
  // An input that GDAL cannot open is no error here: its message is swallowed and the list stays
  // empty, while Add still keeps the input itself.
  CPLPushErrorHandler(CPLQuietErrorHandler);
  GDALDatasetH dataset =
      GDALOpenEx(input.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
  CPLPopErrorHandler();
  if (dataset == nullptr) return files;
  // The list is the caller's to free and may be null; its strings are copied before CSLDestroy.
  char** list = GDALGetFileList(dataset);
  for (char** name = list; name != nullptr && *name != nullptr; ++name) files.push_back(*name);
  CSLDestroy(list);
  GDALClose(dataset);
  return files;
}

bool IsVirtual(const std::string& name) { return name.compare(0, 4, "/vsi") == 0; }

// Follows links, so an archive reached through a symbolic link counts as a file.
bool IsRegularFile(const std::string& name) {
  struct stat info;
  return ::stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void AddBackingFiles(const std::string& name, std::vector<std::string>& files, int depth);

// The file an archive path ("<archive>/<member>", "{<archive>}/<member>")
// reads from: its shortest leading part that is a file on disk, or a virtual
// path that reads from one.
void AddContainer(const std::string& rest, std::vector<std::string>& files, int depth) {
  // Braces mark where the archive's name ends, so no search is needed: "{/data/a.zip}/b.tif" gives
  // "/data/a.zip".
  if (!rest.empty() && rest[0] == '{') {
    const size_t close = rest.find('}');
    if (close != std::string::npos) AddBackingFiles(rest.substr(1, close - 1), files, depth + 1);
    return;
  }
  // The search starts at 1 to step over the slash of an absolute path. For "/data/a.zip/b.tif" it
  // tries "/data", a directory, then "/data/a.zip", a file, and stops. The last round has end at
  // npos and tries the whole text; the test at the bottom must leave then, before end + 1 wraps to
  // 0.
  for (size_t end = rest.find('/', 1);; end = rest.find('/', end + 1)) {
    const std::string candidate = rest.substr(0, end);
    if (IsVirtual(candidate)) {
      // AddBackingFiles returns nothing, so a longer list is the only sign of a hit; without one
      // the next longer part is tried.
      const size_t before = files.size();
      AddBackingFiles(candidate, files, depth + 1);
      if (files.size() > before) return;
    } else if (IsRegularFile(candidate)) {
      files.push_back(candidate);
      return;
    }
    if (end == std::string::npos) return;
  }
}

// The files on disk that name reads from: name itself, or for a virtual path
// the files behind it. Network, memory and standard-input paths have none.
void AddBackingFiles(const std::string& name, std::vector<std::string>& files, int depth) {
  // Bounds the recursion, which goes one deeper for each virtual path nested in another.
  if (depth > 16) return;
  if (!IsVirtual(name)) {
    files.push_back(name);
    return;
  }
  const size_t handlerEnd = name.find('/', 1);
  if (handlerEnd == std::string::npos) return;
  const std::string handler = name.substr(0, handlerEnd + 1);
  const std::string rest = name.substr(handlerEnd + 1);
  if (handler == "/vsisubfile/") {
    // What precedes the first comma is the range, the rest the file: "1000_3000,/data/x.tif" gives
    // "/data/x.tif".
    const size_t comma = rest.find(',');
    if (comma != std::string::npos) AddBackingFiles(rest.substr(comma + 1), files, depth + 1);
    return;
  }
  static const char* const kArchives[] = {"/vsizip/", "/vsigzip/", "/vsitar/", "/vsi7z/", "/vsirar/"};
  for (const char* archive : kArchives) {
    if (handler == archive) AddContainer(rest, files, depth);
  }
}

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The casts matter: UTF-8 bytes above 127 may be negative as char, which tolower does not
    // accept.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// True when directory lists an entry spelled exactly name.
bool Listed(const std::string& directory, const std::string& name) {
  DIR* entries = ::opendir(directory.c_str());
  // A directory that cannot be read counts as listing the name, so SameFile does not call two
  // files one without evidence.
  if (entries == nullptr) return true;
  bool listed = false;
  while (const dirent* entry = ::readdir(entries)) listed = listed || name == entry->d_name;
  ::closedir(entries);
  return listed;
}

bool SameDirectory(const std::string& a, const std::string& b) {
  struct stat first, second;
  return ::stat(DirectoryOf(a).c_str(), &first) == 0 && ::stat(DirectoryOf(b).c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first, second;
  // When either path does not resolve there is no inode to compare, and only equal spelling makes
  // them the same.
  if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return a == b;
  if (first.st_dev == second.st_dev && first.st_ino == second.st_ino) return true;
  // Two spellings that both resolve, of which one is no entry of its own: folded together.
  const std::string nameA = NameOf(a), nameB = NameOf(b);
  // Where case matters, "A.tif" and "a.tif" can both exist, and then both are listed: two files.
  // Where it is folded, both resolve but the directory lists one spelling. The cheap tests come
  // first because Listed reads a whole directory.
  return first.st_dev == second.st_dev && nameA != nameB && EqualIgnoringCase(nameA, nameB) &&
         SameDirectory(a, b) && (!Listed(DirectoryOf(a), nameA) || !Listed(DirectoryOf(b), nameB));
}

bool FoldsCase(const std::string& directory) {
  const std::string probe = directory + "/.~case-probe-" + std::to_string(::getpid());
  std::string folded = probe;
  for (char& c : folded) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Only the probe's own name may change case, so the directory's original spelling is put back in
  // front.
  folded = directory + folded.substr(directory.size());
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  // Also the answer when the probe cannot be created, as in a directory without write permission.
  if (fd < 0) return false;
  ::close(fd);
  struct stat info;
  const bool folds = ::lstat(folded.c_str(), &info) == 0;
  ::unlink(probe.c_str());
  return folds;
}

void InputFiles::Add(const std::string& input) {
  std::vector<std::string> names = {input};
  for (const std::string& listed : ListedFiles(input)) names.push_back(listed);
  std::vector<std::string> backing;
  for (const std::string& name : names) AddBackingFiles(name, backing, 0);
  for (const std::string& name : backing) {
    struct stat info;
    // Names that do not resolve are dropped. The input may enter twice, once by itself and once
    // from GDAL's list, which does no harm to a lookup.
    if (::stat(name.c_str(), &info) == 0) files_.push_back(File{info.st_dev, info.st_ino, name});
  }
}

std::string InputFiles::Holding(const std::string& path) const {
  struct stat info;
  // A path that does not exist yet cannot be an input, so an ordinary new output ends here.
  if (::stat(path.c_str(), &info) != 0) return std::string();
  for (const File& file : files_) {
    if (file.device == info.st_dev && file.inode == info.st_ino) return file.name;
  }
  // A second pass, so that an exact inode match wins over a folded name and SameFile, which may
  // read directories, runs only when no inode matched.
  for (const File& file : files_) {
    if (file.device == info.st_dev && SameFile(path, file.name)) return file.name;
  }
  return std::string();
}

bool CheckOutputSet(const InputFiles& inputs, const std::wstring& output, std::wstring& message) {
  const OutputSet set(output);
  message = set.NameClash();
  if (!message.empty()) return false;
  for (const std::wstring& path : set.Files()) {
    const std::string name = ToUtf8(path);
    // Limits are in bytes, so the UTF-8 form is measured: 200 two-byte letters make 400 bytes,
    // above a NAME_MAX of 255. PATH_MAX counts the closing null, hence >= there.
    if (NameOf(name).size() > NAME_MAX || name.size() >= PATH_MAX) {
      message = L"Cannot create " + path + L": " + FromUtf8(std::strerror(ENAMETOOLONG));
      return false;
    }
  }
  struct stat device;
  // Since lstat does not follow links, a link to a device goes on to the comparison below.
  if (::lstat(ToUtf8(output).c_str(), &device) == 0 && !S_ISREG(device.st_mode) && !S_ISDIR(device.st_mode) &&
      !S_ISLNK(device.st_mode))
    return true;  // a device or FIFO gets the image alone
  for (const std::wstring& path : set.Files()) {
    const std::string input = inputs.Holding(ToUtf8(path));
    if (!input.empty()) {
      message = L"Refusing to write " + path + L": it is the input file " + FromUtf8(input) +
                L" (the input is never overwritten).";
      return false;
    }
  }
  return true;
}

bool CheckOutputSet(const std::string& input, const std::wstring& output, std::wstring& message) {
  InputFiles inputs;
  inputs.Add(input);
  return CheckOutputSet(inputs, output, message);
}

}  // namespace minihost
