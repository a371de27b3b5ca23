#include "InputSource.h"

#include <cpl_string.h>
#include <gdal_utils.h>

#include <memory>

#include "host/TerrException.h"
#include "minihost/base/Utf8.h"
#include "minihost/rasters/GdalDataSource.h"

namespace {

struct TranslateOptionsDeleter {
  void operator()(GDALTranslateOptions* options) const { GDALTranslateOptionsFree(options); }
};
typedef std::unique_ptr<GDALTranslateOptions, TranslateOptionsDeleter> TranslateOptionsPtr;

// GDAL's parse of the options, with -of VRT added: null when they do not parse.
TranslateOptionsPtr ParsedOptions(const std::vector<std::string>& options) {
  CPLStringList argv;
  for (const std::string& option : options) argv.AddString(option.c_str());
  argv.AddString("-of");
  argv.AddString("VRT");
  CPLErrorReset();
  return TranslateOptionsPtr(GDALTranslateOptionsNew(argv.List(), nullptr));
}

std::wstring LastGdalMessage(const std::string& fallback) {
  const char* message = CPLGetLastErrorMsg();
  return minihost::FromUtf8(message != nullptr && *message != '\0' ? message : fallback);
}

// The translated VRT and the dataset it reads from, closed in that order.
struct Translation {
  GDALDatasetH input = nullptr;
  boost::shared_ptr<minihost::GdalDataSource> raster;
  ~Translation() {
    raster.reset();
    if (input != nullptr) GDALClose(input);
  }
};

}  // namespace

bool CheckTranslateOptions(const std::vector<std::string>& options, std::string& message) {
  CPLPushErrorHandler(CPLQuietErrorHandler);
  const bool parsed = ParsedOptions(options) != nullptr;
  CPLPopErrorHandler();
  if (!parsed) message = minihost::ToUtf8(LastGdalMessage("GDAL does not accept the translate options"));
  return parsed;
}

boost::shared_ptr<tgrid::GriddedDataSource> OpenInput(const std::string& input,
                                                      const std::vector<std::string>& options) {
  if (options.empty()) return minihost::GdalDataSource::Open(input);
  TerrException error("InputSource", "OpenInput");
  static const bool registered = (GDALAllRegister(), true);
  (void)registered;
  boost::shared_ptr<Translation> translation(new Translation);
  CPLErrorReset();
  CPLPushErrorHandler(CPLQuietErrorHandler);
  translation->input = GDALOpenEx(input.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY | GDAL_OF_VERBOSE_ERROR,
                                  nullptr, nullptr, nullptr);
  CPLPopErrorHandler();
  if (translation->input == nullptr) {
    error.Throw(__LINE__, LastGdalMessage("GDAL cannot open " + input + ".").c_str());
  }
  const TranslateOptionsPtr parsed = ParsedOptions(options);
  GDALDatasetH translated = parsed ? GDALTranslate("", translation->input, parsed.get(), nullptr) : nullptr;
  if (translated == nullptr) {
    error.Throw(__LINE__, LastGdalMessage("GDAL cannot translate " + input + ".").c_str());
  }
  translation->raster = minihost::GdalDataSource::Adopt(translated, input);
  return boost::shared_ptr<tgrid::GriddedDataSource>(translation, translation->raster.get());
}
