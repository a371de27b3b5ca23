#include "Export.h"

#include <exception>

#include "InputSource.h"
#include "Messages.h"
#include "SourceWarnings.h"
#include "minihost/base/Utf8.h"
#include "minihost/files/OutputGuard.h"
#include "minihost/files/SaveTransaction.h"
#include "minihost/rasters/HostRaster.h"

namespace {

void ReportFailure(const std::string& message) {
  PrintLine("ERROR: " + message);
  const std::string hint = HintFor(message);
  if (!hint.empty()) PrintLine("hint: " + hint);
}

}  // namespace

bool SaveToOutput(tamsor::raster::CreatableGridCoverageFormat& format,
                  boost::shared_ptr<tgrid::GriddedDataSource>& source, const std::string& output,
                  const tamsor::raster::ParameterMap& parameters) {
  return minihost::SaveAsTransaction(format, source, urilib::URI(minihost::FromUtf8(output)), parameters);
}

bool OpenForExport(const ExportPlan& plan, const ExportPlan::Save& save,
                   boost::shared_ptr<tgrid::GriddedDataSource>& source) {
  try {
    std::wstring refusal;
    if (!minihost::CheckOutputSet(save.input, minihost::FromUtf8(save.output), refusal)) {
      ReportFailure(minihost::ToUtf8(refusal));
      return false;
    }
    source = OpenInput(save.input, plan.translateOptions);
    return true;
  } catch (const std::exception& error) {
    ReportFailure(error.what());
  }
  return false;
}

bool SaveOpened(const ExportPlan& plan, const ExportPlan::Save& save,
                boost::shared_ptr<tgrid::GriddedDataSource>& source) {
  try {
    const std::unique_ptr<tamsor::raster::CreatableGridCoverageFormat> format = plan.format->create();
    if (SaveToOutput(*format, source, save.output, plan.parameters)) {
      if (const auto* raster = dynamic_cast<const minihost::HostRaster*>(source.get())) {
        const bool png = std::string(plan.format->name) == "PNG";
        for (const std::string& warning : SavedFileWarnings(*raster, png, save.input, save.output))
          PrintLine("WARNING: " + warning);
      }
      return true;
    }
    const std::wstring reason = minihost::SaveFailureReason();
    ReportFailure(reason.empty() ? "writing " + save.output + " failed"
                                 : "cannot write " + minihost::ToUtf8(reason));
  } catch (const std::exception& error) {
    ReportFailure(error.what());
  }
  return false;
}

bool ExportOne(const ExportPlan& plan, const ExportPlan::Save& save) {
  boost::shared_ptr<tgrid::GriddedDataSource> source;
  return OpenForExport(plan, save, source) && SaveOpened(plan, save, source);
}
