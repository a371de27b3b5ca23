#include "minihost/files/OutputGuard.h"

#include <cpl_string.h>
#include <gdal.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "host/Georeferencing.h"
#include "host/TfioFile.h"
#include "host/TtxtText.h"
#include "minihost/base/Utf8.h"

namespace minihost {

namespace {

// The input itself and every file GDAL names for it.
std::vector<std::string> InputFiles(const std::string& input) {
  std::vector<std::string> files = {input};
  static const bool registered = (GDALAllRegister(), true);
  (void)registered;
  CPLPushErrorHandler(CPLQuietErrorHandler);
  GDALDatasetH dataset =
      GDALOpenEx(input.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
  CPLPopErrorHandler();
  if (dataset == nullptr) return files;
  char** list = GDALGetFileList(dataset);
  for (char** name = list; name != nullptr && *name != nullptr; ++name) files.push_back(*name);
  CSLDestroy(list);
  GDALClose(dataset);
  return files;
}

std::vector<std::wstring> OutputSet(const std::wstring& output) {
  std::vector<std::wstring> set = {output, output + L".aux.xml", output + L".msk"};
  TtxtTextU world(twff_FileNameCreate(output.c_str()));
  if (!world.IsEmpty()) set.push_back(world.Get());
  TtxtTextU stem(tfnp_FileNameGet(output.c_str(), 15, -1, nullptr));
  if (!stem.IsEmpty()) set.push_back(std::wstring(stem.Get()) + L".prj");
  return set;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

size_t NameLength(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path.size() : path.size() - slash - 1;
}

}  // namespace

bool CheckOutputSet(const std::string& input, const std::wstring& output, std::wstring& message) {
  const std::vector<std::wstring> set = OutputSet(output);
  for (const std::wstring& path : set) {
    const std::string name = ToUtf8(path);
    if (NameLength(name) > NAME_MAX || name.size() >= PATH_MAX) {
      message = L"Cannot create " + path + L": " + FromUtf8(std::strerror(ENAMETOOLONG));
      return false;
    }
  }
  struct stat device;
  if (::stat(ToUtf8(output).c_str(), &device) == 0 && !S_ISREG(device.st_mode) && !S_ISDIR(device.st_mode))
    return true;  // a device or FIFO gets the image alone
  for (const std::string& file : InputFiles(input)) {
    struct stat inputInfo;
    if (::stat(file.c_str(), &inputInfo) != 0) continue;
    for (const std::wstring& path : set) {
      struct stat outputInfo;
      if (::stat(ToUtf8(path).c_str(), &outputInfo) == 0 && SameFile(inputInfo, outputInfo)) {
        message = L"Refusing to write " + path + L": it is the input file " + FromUtf8(file) +
                  L" (the input is never overwritten).";
        return false;
      }
    }
  }
  return true;
}

}  // namespace minihost
