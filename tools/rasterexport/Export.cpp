#include "Export.h"

#include <exception>

#include "InputSource.h"
#include "Messages.h"
#include "minihost/HostControl.h"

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
  return format.SaveAs(source, urilib::URI(minihost::FromUtf8(output)), parameters);
}

bool ExportOne(const ExportPlan& plan, const ExportPlan::Save& save) {
  try {
    boost::shared_ptr<tgrid::GriddedDataSource> source = OpenInput(save.input, plan.translateOptions);
    const std::unique_ptr<tamsor::raster::CreatableGridCoverageFormat> format = plan.format->create();
    if (SaveToOutput(*format, source, save.output, plan.parameters)) return true;
    ReportFailure("writing " + save.output + " failed");
  } catch (const std::exception& error) {
    ReportFailure(error.what());
  }
  return false;
}
