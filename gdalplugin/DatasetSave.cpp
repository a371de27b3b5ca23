#include "DatasetSave.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal_priv.h>

#include <exception>
#include <string>
#include <vector>

#include "BandLayout.h"
#include "GdalProgressMeter.h"
#include "OutputCheck.h"
#include "Process.h"
#include "Save.h"
#include "SaveOptions.h"

namespace {

// One CPLError, so that callers who see only the last one (Python's
// exceptions) see it all: the message, then the hint on a line of its own as
// rasterexport prints it.
bool Fail(CPLErrorNum number, const std::string& message, const std::string& hint = "") {
  const std::string text = hint.empty() ? message : message + "\nhint: " + hint;
  CPLError(CE_Failure, number, "%s", text.c_str());
  return false;
}

// A dataset in messages: its file name, or what it was made of; "the source"
// for one without a name (MEM) or with a whole document for a name (an inline VRT).
std::string SourceName(const std::string& description) {
  if (description.empty() || description.find_first_of("<\n") != std::string::npos) return "the source";
  return description;
}

}  // namespace

bool PlanDatasetSave(const OutputFormat& format, const char* output, CSLConstList creationOptions, bool warn,
                     SavePlan& plan) {
  const std::string outputPath = output != nullptr ? output : "";
  SaveOptions options;
  options.format = format.name;
  std::string message;
  for (CSLConstList option = creationOptions; option != nullptr && *option != nullptr; ++option) {
    if (!ApplyCreationOption(*option, std::string("-co ") + *option, options, message))
      return Fail(CPLE_IllegalArg, message);
  }
  std::vector<std::string> warnings;
  if (!PlanSave(options, outputPath, plan, warnings, message)) return Fail(CPLE_IllegalArg, message);
  const OutputCheck check = CheckOutput(plan, outputPath);
  if (check.kind == OutputCheck::Refused)
    return Fail(check.byPlan ? CPLE_IllegalArg : CPLE_NotSupported, check.reason, check.hint);
  VSIStatBufL stat;
  if (check.kind == OutputCheck::File && VSIStatL(outputPath.c_str(), &stat) == 0 && VSI_ISDIR(stat.st_mode))
    return Fail(CPLE_FileIO, "Cannot write " + outputPath + ": " + VSIStrerror(EISDIR));
  // GDAL warns of every option its creation option list does not name before
  // the driver runs (GDAL_VALIDATE_CREATION_OPTIONS): those are the options
  // the plan warns of, so they are warned of once.
  if (warn && !CPLTestBool(CPLGetConfigOption("GDAL_VALIDATE_CREATION_OPTIONS", "YES"))) {
    for (const std::string& warning : warnings)
      CPLError(CE_Warning, CPLE_NotSupported, "%s", warning.c_str());
  }
  return true;
}

bool SaveDataset(const OutputFormat& format, GDALDataset& source, const char* output, CSLConstList options,
                 GDALProgressFunc progress, void* progressData) {
  const std::string outputPath = output != nullptr ? output : "";
  SavePlan plan;
  if (!PlanDatasetSave(format, outputPath.c_str(), options, true, plan)) return false;
  PrepareLibraryForSaves();

  bool cancelled = false;
  SaveOutcome outcome;
  try {
    const std::string description = source.GetDescription();
    SaveInputs inputs;
    inputs.Add(description);
    const std::string input = SourceName(description);
    boost::shared_ptr<tgrid::GriddedDataSource> raster = BorrowSource(GDALDataset::ToHandle(&source), input);
    const ScopedProgressMeters meters([&] {
      return boost::shared_ptr<ProgressReporting::ProgressMeter>(
          new GdalProgressMeter(progress, progressData, cancelled));
    });
    outcome = Save(plan, raster, input, outputPath, inputs);
    if (outcome.saved) {
      for (const std::string& warning : outcome.warnings)
        CPLError(CE_Warning, CPLE_AppDefined, "%s", warning.c_str());
      return true;
    }
  } catch (const std::exception& error) {
    outcome.message = error.what();
  }
  if (cancelled) return Fail(CPLE_UserInterrupt, "User terminated");
  return Fail(CPLE_AppDefined, outcome.message, outcome.hint);
}

bool CheckCreate(const SavePlan& plan, int bands, GDALDataType type) {
  const SaveOutcome outcome = CheckBandLayout(plan, bands, type);
  return outcome.saved || Fail(CPLE_NotSupported, outcome.message, outcome.hint);
}
