#include "DatasetSave.h"

#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal_priv.h>

#include <exception>
#include <mutex>
#include <string>
#include <vector>

#include "Export.h"
#include "ExportPlan.h"
#include "GdalProgressMeter.h"
#include "Options.h"
#include "minihost/base/PreferenceStore.h"
#include "minihost/base/ProgressMeters.h"
#include "minihost/base/Utf8.h"
#include "minihost/files/OutputGuard.h"
#include "minihost/files/SaveTransaction.h"
#include "minihost/jpegfile/JpegDecodeStatistics.h"
#include "minihost/rasters/GdalDataSource.h"

namespace {

bool Fail(CPLErrorNum number, const std::string& message) {
  CPLError(CE_Failure, number, "%s", message.c_str());
  return false;
}

// The plan rasterexport would make of "-of FORMAT -co ... INPUT OUTPUT".
bool PlanDatasetSave(const OutputFormat& format, const std::string& input, const std::string& output,
                     CSLConstList creationOptions, ExportPlan& plan) {
  Options options;
  options.format = format.name;
  options.paths = {input, output};
  std::string message;
  for (CSLConstList option = creationOptions; option != nullptr && *option != nullptr; ++option) {
    if (!ParseCreationOption(*option, options, message)) return Fail(CPLE_IllegalArg, message);
  }
  std::vector<std::string> warnings;
  if (!PlanExport(options, plan, warnings, message)) return Fail(CPLE_IllegalArg, message);
  for (const std::string& warning : warnings) CPLError(CE_Warning, CPLE_NotSupported, "%s", warning.c_str());
  return true;
}

}  // namespace

bool CheckOutputOnDisk(const OutputFormat& format, const char* output) {
  if (!STARTS_WITH(output, "/vsi")) return true;
  return Fail(CPLE_NotSupported, std::string("Cannot write ") + output + ": the Export" + format.name +
                                     " driver writes files on disk only, not GDAL virtual files.");
}

void PrepareProcessForSaves() {
  static std::once_flag prepared;
  std::call_once(prepared, [] {
    minihost::DecodeJpegsAsTheyAreWritten();
    minihost::HandleSaveSignals();
  });
}

bool SaveDataset(const OutputFormat& format, GDALDataset& source, const char* output, CSLConstList options,
                 GDALProgressFunc progress, void* progressData) {
  const std::string outputPath = output != nullptr ? output : "";
  if (!CheckOutputOnDisk(format, outputPath.c_str())) return false;
  VSIStatBufL stat;
  if (VSIStatL(outputPath.c_str(), &stat) == 0 && VSI_ISDIR(stat.st_mode))
    return Fail(CPLE_FileIO, "Cannot write " + outputPath + ": " + VSIStrerror(EISDIR));
  const std::string input = source.GetDescription();
  ExportPlan plan;
  if (!PlanDatasetSave(format, input, outputPath, options, plan)) return false;
  PrepareProcessForSaves();

  bool cancelled = false;
  std::string failure;
  try {
    std::wstring refusal;
    if (!minihost::CheckOutputSet(input, minihost::FromUtf8(outputPath), refusal))
      return Fail(CPLE_AppDefined, minihost::ToUtf8(refusal));
    boost::shared_ptr<tgrid::GriddedDataSource> raster =
        minihost::GdalDataSource::Borrow(GDALDataset::ToHandle(&source), input);
    minihost::ScopedPreferences preferences(plan.preferences);
    minihost::ScopedProgressMeterCreator meters([&] {
      return boost::shared_ptr<ProgressReporting::ProgressMeter>(
          new GdalProgressMeter(progress, progressData, cancelled));
    });
    std::vector<std::string> warnings;
    if (SaveSource(plan, raster, plan.saves.front(), warnings, failure)) {
      for (const std::string& warning : warnings)
        CPLError(CE_Warning, CPLE_AppDefined, "%s", warning.c_str());
      return true;
    }
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (cancelled) return Fail(CPLE_UserInterrupt, "User terminated");
  return Fail(CPLE_AppDefined, failure);
}
