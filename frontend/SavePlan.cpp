#include "SavePlan.h"

#include <algorithm>

#include "minihost/base/PreferenceStore.h"
#include "minihost/base/Utf8.h"
#include "minihost/sidefiles/HostParameters.h"

namespace {

bool ChooseFormat(const SaveOptions& options, const std::string& output, SavePlan& plan,
                  std::string& message) {
  if (!options.format.empty()) {
    plan.format = FormatNamed(options.format);
    if (plan.format == nullptr)
      message = "unknown output format '" + options.format + "' (" + AcceptedFormatNames() + ")";
  } else {
    plan.format = FormatFromExtension(output);
    if (plan.format == nullptr)
      message = "cannot tell the format from '" + output + "'; use -of JPEG or -of PNG";
  }
  return plan.format != nullptr;
}

std::string ParameterList(
    const std::vector<tamsor::raster::CreatableGridCoverageFormat::ParameterDefinition>& definitions) {
  std::string list;
  for (const auto& definition : definitions)
    list += (list.empty() ? "" : ", ") + minihost::ToUtf8(definition.name);
  return list;
}

void WarnOfUndefinedParameters(const SavePlan& plan, std::vector<std::string>& warnings) {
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

bool PlanPreferences(const SaveOptions& options, SavePlan& plan, std::vector<std::string>& warnings,
                     std::string& message) {
  std::vector<minihost::PreferenceSetting> settings;
  for (const std::string& file : options.preferenceFiles) {
    if (!minihost::ReadPreferenceFile(file, settings, message)) return false;
  }
  for (const SaveOptions::Preference& preference : options.preferences) {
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
    plan.preferences.push_back({setting.category, setting.key, setting.value, setting.where});
  }
  return true;
}

void PlanRewrite(const SaveOptions& options, SavePlan& plan, std::vector<std::string>& warnings) {
  if (options.rewrite == JpegRewrite::None) return;
  if (std::string(plan.format->name) != "JPEG") {
    warnings.push_back(options.rewriteWhere + " applies to JPEG only; the " + plan.format->name +
                       " is written as usual");
    return;
  }
  plan.rewrite = options.rewrite;
  plan.rewriteWhere = options.rewriteWhere;
}

}  // namespace

bool PlanSave(const SaveOptions& options, const std::string& output, SavePlan& plan,
              std::vector<std::string>& warnings, std::string& message) {
  plan = SavePlan();
  if (!ChooseFormat(options, output, plan, message)) return false;
  plan.parameters = options.parameters;
  if (!PlanPreferences(options, plan, warnings, message)) return false;
  PlanRewrite(options, plan, warnings);
  WarnOfUndefinedParameters(plan, warnings);
  return true;
}
