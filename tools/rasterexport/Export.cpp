/*
 * Runs one save in two steps: OpenForExport checks the output and opens the input into source, and
 * SaveOpened writes from it. Each step prints its own failure and returns false, so the caller
 * needs only the result.
 */
#include "Export.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <new>

#include "InputSource.h"
#include "Messages.h"
#include "OutputCheck.h"

namespace {

void ReportFailure(const std::string& message, const std::string& hint = "") {
  PrintLine("ERROR: " + message);
  if (!hint.empty()) PrintLine("hint: " + hint);
}

}  // namespace

bool OpenForExport(const ExportPlan& plan, const ExportPlan::Save& save, const SaveInputs& inputs,
                   boost::shared_ptr<tgrid::GriddedDataSource>& source) {
  // Comes before the input is opened, so a refused output costs no reading.
  const OutputCheck check = CheckOutput(plan.save, save.output);
  if (check.kind == OutputCheck::Refused) {
    ReportFailure(check.reason, check.hint);
    return false;
  }
  try {
    // Inside the try, so that an exception from this check is also reported as this save's
    // failure.
    const std::string refusal = OutputSetRefusal(inputs, save.output);
    if (!refusal.empty()) {
      ReportFailure(refusal);
      return false;
    }
    source = OpenInput(save.input, plan.input);
    // Must precede the std::exception handler, which would catch bad_alloc too and print a text
    // without the input's name.
    return true;
  } catch (const std::bad_alloc&) {
    ReportFailure("Cannot read " + save.input + ": " + std::strerror(ENOMEM));
  } catch (const std::exception& error) {
    ReportFailure(error.what());
  }
  return false;
}

bool SaveOpened(const ExportPlan& plan, const ExportPlan::Save& save, const SaveInputs& inputs,
                boost::shared_ptr<tgrid::GriddedDataSource>& source) {
  const SaveOutcome outcome = Save(plan.save, source, save.input, save.output, inputs);
  if (!outcome.saved) {
    ReportFailure(outcome.message, outcome.hint);
    return false;
  }
  for (const std::string& warning : outcome.warnings) PrintLine("WARNING: " + warning);
  return true;
}

bool ExportOne(const ExportPlan& plan, const ExportPlan::Save& save, const SaveInputs& inputs) {
  boost::shared_ptr<tgrid::GriddedDataSource> source;
  // The && keeps SaveOpened from running with an unset source.
  return OpenForExport(plan, save, inputs, source) && SaveOpened(plan, save, inputs, source);
}
