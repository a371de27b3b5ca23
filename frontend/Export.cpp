#include "Export.h"

#include <exception>
#include <functional>

#include "InputSource.h"
#include "Messages.h"
#include "SourceFacts.h"
#include "SourceWarnings.h"
#include "minihost/base/Utf8.h"
#include "minihost/files/JpegRecoding.h"
#include "minihost/files/SaveTransaction.h"
#include "minihost/rasters/HostRaster.h"

namespace {

// With the facts of the source that was refused, a hint line follows.
void ReportFailure(const std::string& message, const SourceFacts* facts = nullptr) {
  PrintLine("ERROR: " + message);
  const std::string hint = facts != nullptr ? HintFor(message, *facts) : "";
  if (!hint.empty()) PrintLine("hint: " + hint);
}

}  // namespace

bool SaveToOutput(tamsor::raster::CreatableGridCoverageFormat& format,
                  boost::shared_ptr<tgrid::GriddedDataSource>& source, const std::string& output,
                  const tamsor::raster::ParameterMap& parameters, minihost::JpegCoding coding) {
  const std::wstring path = minihost::FromUtf8(output);
  std::function<void()> recode;
  if (coding != minihost::JpegCoding::AsWritten)
    recode = [&path, coding] { minihost::RecodeJpeg(path, coding); };
  return minihost::SaveAsTransaction(format, source, urilib::URI(path), parameters, recode);
}

bool SaveSource(const ExportPlan& plan, boost::shared_ptr<tgrid::GriddedDataSource>& source,
                const ExportPlan::Save& save, std::vector<std::string>& warnings, std::string& failure) {
  const std::unique_ptr<tamsor::raster::CreatableGridCoverageFormat> format = plan.format->create();
  if (SaveToOutput(*format, source, save.output, plan.parameters, plan.jpegCoding)) {
    if (const auto* raster = dynamic_cast<const minihost::HostRaster*>(source.get())) {
      const bool png = std::string(plan.format->name) == "PNG";
      warnings = SavedFileWarnings(*raster, png, save.input, save.output);
      SourceFacts facts;
      if (png && FactsOf(*source, facts)) {
        const std::string colours = ColourTableWarning(facts, save.input, save.output);
        if (!colours.empty()) warnings.push_back(colours);
      }
    }
    return true;
  }
  const std::wstring reason = minihost::SaveFailureReason();
  failure =
      reason.empty() ? "writing " + save.output + " failed" : "cannot write " + minihost::ToUtf8(reason);
  return false;
}

bool ExportOne(const ExportPlan& plan, const ExportPlan::Save& save, const minihost::InputFiles& inputs) {
  SourceFacts facts;
  bool opened = false;
  try {
    std::wstring refusal;
    if (!minihost::CheckOutputSet(inputs, minihost::FromUtf8(save.output), refusal)) {
      ReportFailure(minihost::ToUtf8(refusal));
      return false;
    }
    boost::shared_ptr<tgrid::GriddedDataSource> source = OpenInput(save.input, plan.input);
    opened = FactsOf(*source, facts);
    std::vector<std::string> warnings;
    std::string failure;
    if (SaveSource(plan, source, save, warnings, failure)) {
      for (const std::string& warning : warnings) PrintLine("WARNING: " + warning);
      return true;
    }
    ReportFailure(failure);
  } catch (const std::exception& error) {
    ReportFailure(error.what(), opened ? &facts : nullptr);
  }
  return false;
}
