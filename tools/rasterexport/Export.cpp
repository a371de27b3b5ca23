#include "Export.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <new>

#include "InputSource.h"
#include "Messages.h"
#include "SourceWarnings.h"
#include "minihost/base/Utf8.h"
#include "minihost/files/OutputGuard.h"
#include "minihost/files/SaveTransaction.h"
#include "minihost/files/StreamOutput.h"
#include "minihost/rasters/HostRaster.h"
#include "minihost/rasters/ReadFailure.h"

namespace {

// Why a save that returned false failed: a file's failure, else the raster's.
std::string SaveFailure(const ExportPlan::Save& save) {
  const std::wstring file = minihost::SaveFailureReason();
  if (!file.empty()) return "cannot write " + minihost::ToUtf8(file);
  const std::wstring read = minihost::TakeReadFailure();
  if (!read.empty()) return "cannot read " + save.input + ": " + minihost::ToUtf8(read);
  return "writing " + save.output + " failed";
}

void ReportFailure(const std::string& message) {
  PrintLine("ERROR: " + message);
  const std::string hint = HintFor(message);
  if (!hint.empty()) PrintLine("hint: " + hint);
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
                  const tamsor::raster::ParameterMap& parameters) {
  return minihost::SaveAsTransaction(format, source, urilib::URI(minihost::FromUtf8(output)), parameters);
}

bool ExportOne(const ExportPlan& plan, const ExportPlan::Save& save) {
  minihost::TakeReadFailure();  // an earlier save's on this thread
  const std::string unwritable = OutputRefusal(save.output);
  if (!unwritable.empty()) {
    ReportFailure(unwritable);
    return false;
  }
  try {
    std::wstring refusal;
    if (!minihost::CheckOutputSet(save.input, minihost::FromUtf8(save.output), refusal)) {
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
    ReportFailure(SaveFailure(save));
  } catch (const std::bad_alloc&) {
    ReportFailure("cannot write " + save.output + ": " + std::strerror(ENOMEM));
  } catch (const std::exception& error) {
    const std::wstring read = minihost::TakeReadFailure();
    ReportFailure(read.empty() ? error.what() : "cannot read " + save.input + ": " + minihost::ToUtf8(read));
  }
  return false;
}
