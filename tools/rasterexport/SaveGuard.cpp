/*
 * Runs one save in a fixed order: the output set is checked against the input first, so a refusal
 * comes before the save starts, then signal handling is put in place, and only then does the
 * transaction run. Both kinds of failure print one line and return 1.
 */
#include "SaveGuard.h"

#include <cstdio>

#include "minihost/HostControl.h"
#include "minihost/OutputGuard.h"
#include "minihost/SaveTransaction.h"

int GuardedSave(tamsor::raster::CreatableGridCoverageFormat& format,
                boost::shared_ptr<tgrid::GriddedDataSource>& source, const std::string& input,
                const std::string& output, const tamsor::raster::ParameterMap& parameters) {
  const std::wstring outputPath = minihost::FromUtf8(output);
  std::wstring message;
  if (!minihost::CheckOutputSet(input, outputPath, message)) {
    std::fprintf(stderr, "ERROR: %s\n", minihost::ToUtf8(message).c_str());
    return 1;
  }
  minihost::HandleSaveSignals();
  if (minihost::SaveAsTransaction(format, source, urilib::URI(outputPath), parameters)) return 0;
  const std::wstring reason = minihost::SaveFailureReason();
  // Without a recorded reason the line falls back to naming the output path.
  if (reason.empty()) {
    std::fprintf(stderr, "ERROR: writing %s failed\n", output.c_str());
  } else {
    std::fprintf(stderr, "ERROR: cannot write %s\n", minihost::ToUtf8(reason).c_str());
  }
  return 1;
}
