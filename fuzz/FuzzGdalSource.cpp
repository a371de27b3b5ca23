// Fuzz target: the input is a raster file (TIFF, PNG or VRT) in /vsimem/,
// opened as a GdalDataSource and saved as JPEG and as PNG. Each save either
// succeeds with an image that libjpeg-turbo or libspng decodes to the source's
// size, or fails (false or the host's exception) leaving nothing in the output
// directory. Anything else aborts.

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_vsi.h>
#include <gdal.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "minihost/base/Utf8.h"
#include "minihost/rasters/GdalDataSource.h"
#include "tests/support/Decode.h"

namespace {

using fuzzsupport::Fail;

// Sources larger than this are opened but not saved: the budget of one input.
const long kMaxPixels = 1 << 16;
const int kMaxBands = 8;

// The name GDAL sees: the extension follows the content, as a user's would.
std::string SourcePath(const uint8_t* data, size_t size) {
  auto startsWith = [&](const char* magic) {
    const size_t length = std::strlen(magic);
    return size >= length && std::memcmp(data, magic, length) == 0;
  };
  if (startsWith("\x89PNG")) return "/vsimem/fuzz-source/input.png";
  if (startsWith("<VRTDataset")) return "/vsimem/fuzz-source/input.vrt";
  return "/vsimem/fuzz-source/input.tif";
}

// A VRT may name any file; devices, the network and the system's own files
// would make the run wait or depend on the machine.
bool NamesOutsideFiles(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const char* name : {"/dev/", "/proc/", "/sys/", "/vsicurl", "/vsis3", "/vsigs", "/vsiaz", "/vsioss",
                           "/vsiswift", "/vsiwebhdfs", "/vsihdfs", "/vsistdin", "http:", "https:", "ftp:"}) {
    if (text.find(name) != std::string::npos) return true;
  }
  return false;
}

// Only the three drivers this target is about; others cost time elsewhere.
bool ReadByOurDrivers(const std::string& path) {
  GDALDriverH driver = GDALIdentifyDriver(path.c_str(), nullptr);
  if (driver == nullptr) return false;
  const std::string name = GDALGetDriverShortName(driver);
  return name == "GTiff" || name == "PNG" || name == "VRT";
}

void SaveAndCheck(const boost::shared_ptr<minihost::GdalDataSource>& source, bool jpeg) {
  const std::string directory = fuzzsupport::ScratchDirectory();
  const std::string image = directory + (jpeg ? "/out.jpg" : "/out.png");
  const std::unique_ptr<tamsor::raster::CreatableGridCoverageFormat> format = fuzzsupport::NewFormat(jpeg);
  boost::shared_ptr<tgrid::GriddedDataSource> shared = source;
  bool saved = false;
  try {
    saved = format->SaveAs(shared, urilib::URI(minihost::FromUtf8(image)), tamsor::raster::ParameterMap());
  } catch (const TerrError&) {
  }
  if (!saved) {
    const std::string left = fuzzsupport::ScratchListing();
    if (!left.empty()) Fail("a failed " + std::string(jpeg ? "JPEG" : "PNG") + " save left " + left);
  } else {
    if (!testsupport::FileExists(image)) Fail("a save reported success without an image");
    const std::vector<uint8_t> file = testsupport::ReadFileBytes(image);
    const testsupport::DecodedImage decoded =
        jpeg ? testsupport::DecodeJpeg(file) : testsupport::DecodePng(file);
    if (!decoded.error.empty()) Fail("the image does not decode: " + decoded.error);
    if (decoded.width != source->Width() || decoded.height != source->Height()) {
      Fail("decoded " + std::to_string(decoded.width) + "x" + std::to_string(decoded.height) + ", want " +
           std::to_string(source->Width()) + "x" + std::to_string(source->Height()));
    }
  }
  fuzzsupport::EmptyScratchDirectory();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  GDALAllRegister();
  CPLSetErrorHandler(CPLQuietErrorHandler);
  CPLSetConfigOption("GDAL_CACHEMAX", "16");
  CPLSetConfigOption("GDAL_DISABLE_READDIR_ON_OPEN", "EMPTY_DIR");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = SourcePath(data, size);
  VSILFILE* file =
      VSIFileFromMemBuffer(path.c_str(), const_cast<GByte*>(data), static_cast<vsi_l_offset>(size), FALSE);
  if (file == nullptr) Fail("cannot place the input in " + path);
  VSIFCloseL(file);
  if (!NamesOutsideFiles(data, size) && ReadByOurDrivers(path)) {
    boost::shared_ptr<minihost::GdalDataSource> source;
    try {
      source = minihost::GdalDataSource::Open(path);
    } catch (const TerrError&) {
    }
    if (source) {
      std::vector<std::wstring> bands;
      source->GetBandNames(bands);
      if (source->Width() * source->Height() <= kMaxPixels && bands.size() <= kMaxBands) {
        SaveAndCheck(source, true);
        SaveAndCheck(source, false);
      }
    }
  }
  VSIUnlink(path.c_str());
  return 0;
}
