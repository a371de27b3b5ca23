#include "LibraryVersions.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <cstdio>
// jpeglib.h needs FILE and size_t declared before it.
#include <gdal.h>
#include <hwy/highway.h>
#include <hwy/targets.h>
#include <jconfig.h>
#include <jpeglib.h>
#include <png.h>

namespace {

#define EXPORTFORMATS_TEXT(x) #x
#define EXPORTFORMATS_VALUE_TEXT(x) EXPORTFORMATS_TEXT(x)

// The name of the file that holds symbol, its links resolved; empty when unknown.
std::string LoadedFileOf(const void* symbol) {
  Dl_info info;
  if (::dladdr(symbol, &info) == 0 || info.dli_fname == nullptr) return "";
  char* resolved = ::realpath(info.dli_fname, nullptr);
  if (resolved == nullptr) return "";
  std::string path = resolved;
  ::free(resolved);
  return path.substr(path.find_last_of('/') + 1);
}

std::string HighwayVersion() {
  const std::string file = LoadedFileOf(reinterpret_cast<const void*>(&hwy::SupportedTargets));
  const std::string::size_type soname = file.find(".so.");
  // libhwy.so.MAJOR.MINOR.PATCH; a static or unversioned library: the headers built against.
  if (soname != std::string::npos && file.find('.', soname + 4) != std::string::npos)
    return file.substr(soname + 4);
  return std::to_string(HWY_MAJOR) + "." + std::to_string(HWY_MINOR) + "." + std::to_string(HWY_PATCH);
}

}  // namespace

std::vector<std::pair<std::string, std::string>> LibraryVersions() {
  std::string jpeg = EXPORTFORMATS_VALUE_TEXT(LIBJPEG_TURBO_VERSION);
  const std::string jpegFile = LoadedFileOf(reinterpret_cast<const void*>(&jpeg_std_error));
  if (!jpegFile.empty()) jpeg += " (built against; " + jpegFile + " loaded)";
  return {
      {"GDAL", GDALVersionInfo("RELEASE_NAME")},
      {"libjpeg-turbo", jpeg},
      {"libpng", png_get_libpng_ver(nullptr)},
      {"Highway", HighwayVersion()},
  };
}
