#include "Export.h"

#include <exception>

#include "InputSource.h"
#include "Messages.h"
#include "SourceWarnings.h"
#include "minihost/base/Utf8.h"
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

bool ExportOne(const ExportPlan& plan, const ExportPlan::Save& save, const minihost::InputFiles& inputs) {
  try {
    std::wstring refusal;
    if (!minihost::CheckOutputSet(inputs, minihost::FromUtf8(save.output), refusal)) {
      ReportFailure(minihost::ToUtf8(refusal));
      return false;
    }
    boost::shared_ptr<tgrid::GriddedDataSource> source = OpenInput(save.input, plan.translateOptions);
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
