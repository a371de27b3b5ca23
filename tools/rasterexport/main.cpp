// rasterexport: saves a raster that GDAL reads as JPEG/JFIF or PNG through the
// export module, as the host would.

#include <boost/shared_ptr.hpp>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "FormatListing.h"
#include "GdalDefaults.h"
#include "Options.h"
#include "formats/CreatableGridCoverageFormatJFIF.h"
#include "formats/CreatableGridCoverageFormatPNG.h"
#include "minihost/GdalDataSource.h"
#include "minihost/HostControl.h"

namespace {

int Export(const Options& options) {
  for (const std::string& file : options.preferenceFiles) {
    std::string message;
    if (!minihost::LoadPreferenceFile(file, message)) {
      std::fprintf(stderr, "ERROR: %s\n", message.c_str());
      return 2;
    }
  }
  for (const Options::Preference& preference : options.preferences)
    minihost::SetPreference(minihost::FromUtf8(preference.category), minihost::FromUtf8(preference.key),
                            minihost::FromUtf8(preference.value));
  if (options.quiet) {
    minihost::SetProgressMeterCreator(
        [] { return boost::shared_ptr<ProgressReporting::ProgressMeter>(new minihost::SilentMeter); });
  } else {
    minihost::SetProgressMeterCreator(
        [] { return boost::shared_ptr<ProgressReporting::ProgressMeter>(new minihost::ConsoleMeter(stdout)); });
  }

  ApplyGdalDefaults();
  boost::shared_ptr<tgrid::GriddedDataSource> source = minihost::GdalDataSource::Open(options.input);
  std::unique_ptr<tamsor::raster::CreatableGridCoverageFormat> format;
  if (options.format == "PNG") {
    format.reset(new CreatableGridCoverageFormatPNG);
  } else {
    format.reset(new CreatableGridCoverageFormatJFIF);
  }
  const urilib::URI uri(minihost::FromUtf8(options.output));
  if (!format->SaveAs(source, uri, options.parameters)) {
    std::fprintf(stderr, "ERROR: writing %s failed\n", options.output.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string message;
  if (!ParseOptions(argc, argv, options, message)) {
    std::fprintf(stderr, "rasterexport: %s\n\n%s", message.c_str(), kUsage);
    return 2;
  }
  switch (options.action) {
    case Options::ShowHelp:
      std::fputs(kUsage, stdout);
      return 0;
    case Options::ShowVersion:
      std::printf("rasterexport %s\n", EXPORTFORMATS_VERSION);
      return 0;
    case Options::ListFormats:
      PrintFormats(stdout);
      return 0;
    case Options::Export:
      break;
  }
  try {
    return Export(options);
  } catch (const TerrError& error) {
    std::fprintf(stderr, "ERROR: %s\n", error.what());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "ERROR: %s\n", error.what());
  }
  return 1;
}
