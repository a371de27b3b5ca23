#include "InputSource.h"

#include <cpl_string.h>
#include <gdal_priv.h>
#include <gdal_utils.h>

#include <memory>

#include "Save.h"
#include "Text.h"
#include "host/TerrException.h"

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
  TranslateOptionsPtr parsed(GDALTranslateOptionsNew(argv.List(), nullptr));
  // GDALTranslate warns about the request (a window partly or wholly outside
  // the raster, ...) only when it is not quiet, which only GDAL's terminal
  // progress makes it; the VRT is then made without any progress.
  if (parsed) {
    GDALTranslateOptionsSetProgress(parsed.get(), GDALTermProgress, nullptr);
    GDALTranslateOptionsSetProgress(parsed.get(), nullptr, nullptr);
  }
  return parsed;
}

std::wstring LastGdalMessage(const std::string& fallback) {
  const char* message = CPLGetLastErrorMsg();
  return Wide(message != nullptr && *message != '\0' ? message : fallback);
}

// With -b mask last over two or four bands, the mask band is the alpha of grey
// or RGB, as GDAL reads a grey+alpha or RGBA dataset; GDALTranslate leaves
// that band's colour interpretation undefined (and ignores -colorinterp_N
// for it), so it is made alpha here.
void MarkMaskBandAsAlpha(GDALDatasetH translated, const std::vector<std::string>& options) {
  std::string lastBand;
  for (size_t i = 0; i + 1 < options.size(); ++i) {
    if (options[i] == "-b") lastBand = options[++i];
  }
  const int count = GDALGetRasterCount(translated);
  if ((count == 2 || count == 4) && (lastBand == "mask" || lastBand.rfind("mask,", 0) == 0))
    GDALSetRasterColorInterpretation(GDALGetRasterBand(translated, count), GCI_AlphaBand);
}

// The translated VRT and the dataset it reads from, closed in that order.
struct Translation {
  GDALDatasetH input = nullptr;
  boost::shared_ptr<tgrid::GriddedDataSource> raster;
  ~Translation() {
    // The VRT reads its pixels from input, so it has to be released while input is still open.
    raster.reset();
    if (input != nullptr) GDALClose(input);
  }
};

}  // namespace

bool CheckInputOpening(const InputOpening& opening, std::string& message) {
  GDALAllRegister();
  for (const std::string& driver : opening.drivers) {
    if (GDALGetDriverByName(driver.c_str()) == nullptr) {
      message = "-if " + driver + ": GDAL has no driver of that name (gdalinfo --formats lists them)";
      return false;
    }
  }
  if (opening.translateOptions.empty()) return true;
  CPLPushErrorHandler(CPLQuietErrorHandler);
  const bool parsed = ParsedOptions(opening.translateOptions) != nullptr;
  CPLPopErrorHandler();
  if (!parsed) message = Utf8(LastGdalMessage("GDAL does not accept the translate options"));
  return parsed;
}

boost::shared_ptr<tgrid::GriddedDataSource> OpenInput(const std::string& input, const InputOpening& opening) {
  if (opening.translateOptions.empty()) return OpenSource(input, opening.openOptions, opening.drivers);
  TerrException error("InputSource", "OpenInput");
  boost::shared_ptr<Translation> translation(new Translation);
  translation->input = OpenSourceDataset(input, opening.openOptions, opening.drivers);
  const TranslateOptionsPtr parsed = ParsedOptions(opening.translateOptions);
  GDALDatasetH translated = parsed ? GDALTranslate("", translation->input, parsed.get(), nullptr) : nullptr;
  if (translated == nullptr) {
    error.Throw(__LINE__, LastGdalMessage("GDAL cannot translate " + input + ".").c_str());
  }
  MarkMaskBandAsAlpha(translated, opening.translateOptions);
  // GDALTranslate carries the XMP packet (unless -noxmp) but not the colour profile.
  char** profile = GDALGetMetadata(translation->input, "COLOR_PROFILE");
  if (profile != nullptr) GDALSetMetadata(translated, profile, "COLOR_PROFILE");
  translation->raster = AdoptSource(translated, input);
  return boost::shared_ptr<tgrid::GriddedDataSource>(translation, translation->raster.get());
}
