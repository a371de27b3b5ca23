#include "ExportPlan.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <thread>

#include "InputSource.h"
#include "minihost/base/Utf8.h"
#include "minihost/files/OutputSet.h"
#include "minihost/files/StreamOutput.h"
#include "minihost/sidefiles/HostParameters.h"

namespace {

bool IsDirectory(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

bool ChooseFormat(const Options& options, ExportPlan& plan, std::string& message) {
  if (!options.format.empty()) {
    plan.format = FormatNamed(options.format);
    if (plan.format == nullptr) {
      message = "unknown output format '" + options.format + "' (" + AcceptedFormatNames() + ")";
    }
  } else if (plan.batch) {
    message = "a batch needs the output format: -of JPEG or -of PNG";
  } else {
    plan.format = FormatFromExtension(options.paths.back());
    if (plan.format == nullptr) {
      message = "cannot tell the format from '" + options.paths.back() + "'; use -of JPEG or -of PNG";
    }
  }
  return plan.format != nullptr;
}

bool PlanSaves(const Options& options, ExportPlan& plan, std::string& message) {
  const std::vector<std::string> inputs(options.paths.begin(), options.paths.end() - 1);
  const std::string& last = options.paths.back();
  if (!plan.batch) {
    plan.saves.push_back({inputs[0], last});
    return true;
  }
  const std::string directory = last.back() == '/' ? last : last + "/";
  // Every file of every output set belongs to one save.
  std::map<std::wstring, std::string> inputOf;
  for (const std::string& input : inputs) {
    const std::string output = directory + InputStem(input) + "." + plan.format->extension;
    for (const std::wstring& file : minihost::OutputSet(minihost::FromUtf8(output)).Files()) {
      auto taken = inputOf.emplace(file, input);
      if (!taken.second && taken.first->second != input) {
        message = "'" + taken.first->second + "' and '" + input + "' would both be saved as '" +
                  minihost::ToUtf8(file) + "'";
        return false;
      }
    }
    plan.saves.push_back({input, output});
  }
  return true;
}

std::string ParameterList(
    const std::vector<tamsor::raster::CreatableGridCoverageFormat::ParameterDefinition>& definitions) {
  std::string list;
  for (const auto& definition : definitions)
    list += (list.empty() ? "" : ", ") + minihost::ToUtf8(definition.name);
  return list;
}

void WarnOfUndefinedParameters(const ExportPlan& plan, std::vector<std::string>& warnings) {
  const auto definitions =
      plan.format->create()->GetParameterDefinitions(boost::shared_ptr<tgrid::GriddedDataSource>());
  for (const auto& parameter : plan.parameters) {
    const bool defined = std::any_of(definitions.begin(), definitions.end(), [&](const auto& definition) {
      return definition.name == parameter.first;
    });
    if (defined || minihost::IsHostParameter(parameter.first)) continue;
    warnings.push_back(
        std::string(plan.format->name) + " defines no parameter " + minihost::ToUtf8(parameter.first) + "; " +
        (definitions.empty() ? "it has no parameters" : "its parameters: " + ParameterList(definitions)));
  }
}

bool PlanPreferences(const Options& options, ExportPlan& plan, std::vector<std::string>& warnings,
                     std::string& message) {
  std::vector<minihost::PreferenceSetting> settings;
  for (const std::string& file : options.preferenceFiles) {
    if (!minihost::ReadPreferenceFile(file, settings, message)) return false;
  }
  for (const Options::Preference& preference : options.preferences) {
    const std::wstring category = preference.category.empty() ? plan.format->preferenceCategory
                                                              : minihost::FromUtf8(preference.category);
    settings.push_back({category, minihost::FromUtf8(preference.key), minihost::FromUtf8(preference.value),
                        preference.where});
  }
  for (const minihost::PreferenceSetting& setting : settings) {
    std::wstring problem;
    switch (minihost::CheckPreference(setting, problem)) {
      case minihost::PreferenceCheck::Readable:
        break;
      case minihost::PreferenceCheck::UnknownCategory:
      case minihost::PreferenceCheck::UnknownKey:
        warnings.push_back(setting.where + ": " + minihost::ToUtf8(problem));
        break;
      case minihost::PreferenceCheck::Unreadable:
        message = setting.where + ": " + minihost::ToUtf8(problem);
        return false;
    }
  }
  plan.preferences = std::move(settings);
  return true;
}

// The JPEG is rewritten once written: a stream output cannot be.
bool PlanJpegCoding(const Options& options, ExportPlan& plan, std::vector<std::string>& warnings,
                    std::string& message) {
  if (options.jpegCoding == minihost::JpegCoding::AsWritten) return true;
  if (std::string(plan.format->name) != "JPEG") {
    warnings.push_back(options.jpegCodingWhere + " applies to JPEG only; the " + plan.format->name +
                       " is written as usual");
    return true;
  }
  for (const ExportPlan::Save& save : plan.saves) {
    struct stat info;
    const bool stream = save.output.rfind("/dev/", 0) == 0 || save.output.rfind("/vsistdout", 0) == 0 ||
                        (::stat(save.output.c_str(), &info) == 0 && !S_ISREG(info.st_mode));
    if (stream) {
      message = options.jpegCodingWhere + " needs a file as OUTPUT, since the JPEG is rewritten once " +
                "written: " + save.output + " is a stream";
      return false;
    }
  }
  plan.jpegCoding = options.jpegCoding;
  return true;
}

}  // namespace

std::string InputStem(const std::string& input) {
  const std::string::size_type slash = input.find_last_of('/');
  const std::string name = slash == std::string::npos ? input : input.substr(slash + 1);
  const std::string::size_type dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

bool PlanExport(const Options& options, ExportPlan& plan, std::vector<std::string>& warnings,
                std::string& message) {
  if (options.paths.size() < 2) {
    message = "INPUT and OUTPUT are required";
    return false;
  }
  plan.batch = options.paths.size() > 2 || IsDirectory(options.paths.back());
  plan.quiet = options.quiet;
  plan.parameters = options.parameters;
  plan.input = {options.openOptions, options.inputFormats, options.translateOptions};
  if (plan.batch && !IsDirectory(options.paths.back())) {
    message =
        "the last of several arguments must be an existing directory: '" + options.paths.back() + "' is not";
    return false;
  }
  if (!ChooseFormat(options, plan, message) || !PlanSaves(options, plan, message)) return false;
  // An image written to standard output leaves no room there for progress.
  for (const ExportPlan::Save& save : plan.saves)
    plan.quiet = plan.quiet || minihost::IsStandardOutputStream(save.output);
  if (!CheckInputOpening(plan.input, message)) return false;
  if (!PlanPreferences(options, plan, warnings, message)) return false;
  if (!PlanJpegCoding(options, plan, warnings, message)) return false;
  WarnOfUndefinedParameters(plan, warnings);
  const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
  plan.jobs = std::min<unsigned>(options.jobs != 0 ? options.jobs : processors,
                                 static_cast<unsigned>(plan.saves.size()));
  return true;
}
