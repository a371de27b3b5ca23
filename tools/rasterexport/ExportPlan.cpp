/*
 * Turns parsed options into an ExportPlan, stopping at the first usage error. PlanExport decides
 * between a single save and a batch, makes the shared save plan, lets PlanSaves pair inputs with
 * outputs, then checks the input opening and the outputs. The order matters, since later steps
 * read what earlier ones put into the plan.
 */
#include "ExportPlan.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <thread>

#include "InputSource.h"
#include "OutputCheck.h"

namespace {

bool IsDirectory(const std::string& path) {
  std::error_code error;
  // With an error_code, a path that is missing or cannot be examined gives false instead of an
  // exception.
  return std::filesystem::is_directory(path, error);
}

bool PlanSaves(const CliOptions& options, ExportPlan& plan, std::string& message) {
  // Needs at least two paths, which PlanExport has checked; inputs is therefore not empty.
  const std::vector<std::string> inputs(options.paths.begin(), options.paths.end() - 1);
  const std::string& last = options.paths.back();
  if (!plan.batch) {
    plan.saves.push_back({inputs[0], last});
    return true;
  }
  // In a batch the last path has passed IsDirectory, so it is not empty and back() is valid.
  const std::string directory = last.back() == '/' ? last : last + "/";
  // Every file of every output set belongs to one save.
  std::map<std::string, std::string> inputOf;
  for (const std::string& input : inputs) {
    const std::string output = directory + InputStem(input) + "." + plan.save.format->extension;
    for (const std::string& file : OutputSetNames(output)) {
      // emplace keeps an existing entry, so taken.first names the input that claimed the file
      // earlier. With a/x.tif and b/x.tif, both outputs have the stem x and the second is refused.
      // The same input given twice passes here and goes on to BatchNameClash.
      auto taken = inputOf.emplace(file, input);
      if (!taken.second && taken.first->second != input) {
        message = "'" + taken.first->second + "' and '" + input + "' would both be saved as '" + file + "'";
        return false;
      }
    }
    plan.saves.push_back({input, output});
  }
  std::vector<std::pair<std::string, std::string>> named;
  for (const ExportPlan::Save& save : plan.saves) named.emplace_back(save.input, save.output);
  message = BatchNameClash(named);
  return message.empty();
}

// A rewrite of the JPEG into a stream is the options' fault: a usage error.
// Other refusals of an output are its save's failure, reported when it runs.
bool CheckOutputsForPlan(const ExportPlan& plan, std::string& message) {
  for (const ExportPlan::Save& save : plan.saves) {
    const OutputCheck check = CheckOutput(plan.save, save.output);
    if (check.kind == OutputCheck::Refused && check.byPlan) {
      message = check.reason;
      return false;
    }
  }
  return true;
}

}  // namespace

std::string InputStem(const std::string& input) {
  // The directory is cut off first, so a dot in its name does not count: "v1.2/scan" gives "scan".
  const std::string::size_type slash = input.find_last_of('/');
  const std::string name = slash == std::string::npos ? input : input.substr(slash + 1);
  const std::string::size_type dot = name.find_last_of('.');
  // Only the last extension goes: "b.tar.gz" gives "b.tar". A leading dot is part of the name, so
  // ".hidden" stays whole.
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

bool PlanExport(const CliOptions& options, ExportPlan& plan, std::vector<std::string>& warnings,
                std::string& message) {
  if (options.paths.size() < 2) {
    message = "INPUT and OUTPUT are required";
    return false;
  }
  // One input with an existing directory as the last path is a batch too.
  plan.batch = options.paths.size() > 2 || IsDirectory(options.paths.back());
  plan.quiet = options.quiet;
  plan.input = {options.openOptions, options.inputFormats, options.translateOptions};
  if (plan.batch && !IsDirectory(options.paths.back())) {
    message =
        "the last of several arguments must be an existing directory: '" + options.paths.back() + "' is not";
    return false;
  }
  if (plan.batch && options.save.format.empty()) {
    message = "a batch needs the output format: -of JPEG or -of PNG";
    return false;
  }
  std::vector<std::string> planWarnings;
  // Must come before PlanSaves, which takes the output extension from plan.save.format.
  if (!PlanSave(options.save, options.paths.back(), plan.save, planWarnings, message)) return false;
  if (!PlanSaves(options, plan, message)) return false;
  // An image written to standard output leaves no room there for progress.
  for (const ExportPlan::Save& save : plan.saves) plan.quiet = plan.quiet || IsStandardOutput(save.output);
  if (!CheckInputOpening(plan.input, message)) return false;
  if (!CheckOutputsForPlan(plan, message)) return false;
  // Added only after the checks have passed, so a usage error leaves the caller's list as it was.
  warnings.insert(warnings.end(), planWarnings.begin(), planWarnings.end());
  // hardware_concurrency may return 0 when the count is unknown.
  const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
  // With -j 8 and three inputs, jobs is 3.
  plan.jobs = std::min<unsigned>(options.jobs != 0 ? options.jobs : processors,
                                 static_cast<unsigned>(plan.saves.size()));
  return true;
}
