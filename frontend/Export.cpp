#include "Export.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <functional>
#include <new>
#include <optional>

#include "InputSource.h"
#include "Messages.h"
#include "SourceFacts.h"
#include "SourceWarnings.h"
#include "minihost/base/Utf8.h"
#include "minihost/files/SaveTransaction.h"
#include "minihost/files/StreamOutput.h"
#include "minihost/files/WriteTap.h"
#include "minihost/jpegfile/JpegRecoding.h"
#include "minihost/rasters/HostRaster.h"
#include "minihost/rasters/ReadFailure.h"
#include "minihost/sidefiles/HostParameters.h"

namespace {

// With the facts of the source that was refused, a hint line follows.
void ReportFailure(const std::string& message, const SourceFacts* facts = nullptr) {
  PrintLine("ERROR: " + message);
  const std::string hint = facts != nullptr ? HintFor(message, *facts) : "";
  if (!hint.empty()) PrintLine("hint: " + hint);
}

// Why a save that returned false failed: a file's failure, else the raster's.
std::string SaveFailure(const ExportPlan::Save& save) {
  const std::wstring file = minihost::SaveFailureReason();
  if (!file.empty()) return "cannot write " + minihost::ToUtf8(file);
  const std::wstring read = minihost::TakeReadFailure();
  if (!read.empty()) return "cannot read " + save.input + ": " + minihost::ToUtf8(read);
  return "writing " + save.output + " failed";
}

// Why output cannot be written at all, before anything is read: GDAL's
// virtual file systems other than /vsistdout/ (/vsimem/, /vsizip/, ...) are no
// files, and nothing is created under /dev or /proc. Empty when it can be.
std::string OutputRefusal(const std::string& output) {
  int descriptor;
  const minihost::StreamOutputKind kind = minihost::ClassifyStreamOutput(output, descriptor);
  if (kind == minihost::StreamOutputKind::Descriptor) return "";
  if (output.compare(0, 4, "/vsi") == 0) {
    return "cannot write " + output +
           ": GDAL virtual files are not written; name a file or a directory, or /vsistdout/ (or "
           "/dev/stdout) for standard output";
  }
  if (kind == minihost::StreamOutputKind::Refused) {
    return "cannot write " + output +
           ": no file is created under /dev or /proc; name a device, a FIFO, /dev/stdout or /dev/fd/N there";
  }
  return "";
}

}  // namespace

bool SaveToOutput(tamsor::raster::CreatableGridCoverageFormat& format,
                  boost::shared_ptr<tgrid::GriddedDataSource>& source, const std::string& output,
                  const tamsor::raster::ParameterMap& parameters, minihost::JpegCoding coding) {
  const std::wstring path = minihost::FromUtf8(output);
  // The decode beside the writer counts every pixel of the file; it is of no
  // use without statistics, or when the source may have invalid pixels (the
  // file is then decoded with its mask once it is written).
  const auto* raster = dynamic_cast<const minihost::HostRaster*>(source.get());
  std::optional<minihost::UntappedWrites> untapped;
  if (!minihost::StatisticsWanted(parameters) || (raster != nullptr && raster->MayHaveInvalidPixels()))
    untapped.emplace();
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
  failure = SaveFailure(save);
  return false;
}

bool OpenForExport(const ExportPlan& plan, const ExportPlan::Save& save, const minihost::InputFiles& inputs,
                   boost::shared_ptr<tgrid::GriddedDataSource>& source) {
  minihost::TakeReadFailure();  // an earlier save's on this thread
  const std::string unwritable = OutputRefusal(save.output);
  if (!unwritable.empty()) {
    ReportFailure(unwritable);
    return false;
  }
  try {
    std::wstring refusal;
    if (!minihost::CheckOutputSet(inputs, minihost::FromUtf8(save.output), refusal)) {
      ReportFailure(minihost::ToUtf8(refusal));
      return false;
    }
    source = OpenInput(save.input, plan.input);
    return true;
  } catch (const std::bad_alloc&) {
    ReportFailure("cannot read " + save.input + ": " + std::strerror(ENOMEM));
  } catch (const std::exception& error) {
    ReportFailure(error.what());
  }
  return false;
}

bool SaveOpened(const ExportPlan& plan, const ExportPlan::Save& save,
                boost::shared_ptr<tgrid::GriddedDataSource>& source) {
  minihost::TakeReadFailure();  // an earlier save's on this thread
  SourceFacts facts;
  bool described = false;
  try {
    described = FactsOf(*source, facts);
    std::vector<std::string> warnings;
    std::string failure;
    if (SaveSource(plan, source, save, warnings, failure)) {
      for (const std::string& warning : warnings) PrintLine("WARNING: " + warning);
      return true;
    }
    ReportFailure(failure);
  } catch (const std::bad_alloc&) {
    ReportFailure("cannot write " + save.output + ": " + std::strerror(ENOMEM));
  } catch (const std::exception& error) {
    const std::wstring read = minihost::TakeReadFailure();
    if (read.empty()) {
      ReportFailure(error.what(), described ? &facts : nullptr);
    } else {
      ReportFailure("cannot read " + save.input + ": " + minihost::ToUtf8(read));
    }
  }
  return false;
}

bool ExportOne(const ExportPlan& plan, const ExportPlan::Save& save, const minihost::InputFiles& inputs) {
  boost::shared_ptr<tgrid::GriddedDataSource> source;
  return OpenForExport(plan, save, inputs, source) && SaveOpened(plan, save, source);
}
