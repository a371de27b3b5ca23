/*
 * Turns a save's options into a SavePlan, or refuses them with a message. PlanSave runs the steps
 * in order: the format is chosen first, because the later steps dereference plan.format, and the
 * helpers then fill in preferences, rewrite and carried metadata. An undeterminable format, an
 * unreadable preference file or an unreadable preference value ends the planning; other doubts
 * become lines in warnings.
 */
#include "SavePlan.h"

#include <algorithm>
#include <cmath>

#include "Text.h"
#include "minihost/base/PreferenceStore.h"
#include "minihost/base/Utf8.h"
#include "minihost/sidefiles/HostParameters.h"

namespace {

// A format named in the options wins outright: when that name is unknown, the extension of output
// is not tried instead.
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
  // A format object is created just to ask for its definitions, with a null data source because no
  // input is read at this stage. Parameter names are compared exactly, case included, unlike
  // preference keys.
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

// -co PRJFILE, before or after -co WORLDFILE=NO, decides the projection file.
bool GivesPrjFile(const SaveOptions::Preference& preference) {
  // An implied setting does not count, nor does one that names its category, even if that is the
  // format's own.
  return preference.category.empty() && !preference.implied && preference.key == "create_prj_file";
}

bool SameWord(const std::wstring& a, const std::wstring& b) {
  return Upper(minihost::ToUtf8(a)) == Upper(minihost::ToUtf8(b));
}

// The last setting of key in the format's category, null when none.
const SavePlan::Preference* LastSetting(const SavePlan& plan, const wchar_t* key) {
  // Searches from the back because later settings override earlier ones. The result points into
  // plan.preferences, so adding to that list can invalidate it.
  for (auto it = plan.preferences.rbegin(); it != plan.preferences.rend(); ++it) {
    if (SameWord(it->category, plan.format->preferenceCategory) && SameWord(it->key, key)) return &*it;
  }
  return nullptr;
}

bool SetTo(const SavePlan::Preference* preference, bool value) {
  // Left unset until the text parses, so the order of the && operands matters. A missing or
  // unreadable preference is neither true nor false: SetTo returns false whichever value is asked
  // for.
  bool read;
  return preference != nullptr && minihost::ReadBooleanPreferenceText(preference->value, read) &&
         read == value;
}

// The module writes the world file whenever it writes the projection file.
void WarnOfPrjWithoutWorldFile(const SavePlan& plan, std::vector<std::string>& warnings) {
  const SavePlan::Preference* prj = LastSetting(plan, L"create_prj_file");
  // Both settings must be present: a world file preference left unset draws no warning. Past this
  // line prj is not null, since SetTo is false for null.
  if (!SetTo(LastSetting(plan, L"create_world_file"), false) || !SetTo(prj, true)) return;
  warnings.push_back(prj->where +
                     ": a projection file comes with its world file; both are written (WORLDFILE=NO "
                     "alone leaves out both)");
}

// The module truncates the preferred quality to an integer and does not check
// its range: 0 leaves the base tables unscaled, which are those of quality 50;
// below 0 every table entry becomes 1, and above 100 counts as 100.
void WarnOfQualityOutOfRange(const SavePlan& plan, std::vector<std::string>& warnings) {
  if (std::string(plan.format->name) != "JPEG") return;
  unsigned long low = 0, high = 0, given = 0;
  if (!ParameterBounds(*plan.format, L"Quality", low, high)) return;
  const auto quality = plan.parameters.find(L"Quality");
  // The type is tested first because any_cast throws on a mismatch. A parameter of another type,
  // or one outside the bounds, falls through to the check of the preference.
  if (quality != plan.parameters.end() && quality->second.type() == typeid(unsigned long)) {
    given = boost::any_cast<unsigned long>(quality->second);
    if (given >= low && given <= high) return;  // the preference is not read
  }
  const SavePlan::Preference* preference = LastSetting(plan, L"num_quality");
  double value;
  if (preference == nullptr || !minihost::ReadNumberPreferenceText(preference->value, value)) return;
  // The truncated number is judged, not the typed one: with bounds of 1 to 100, 100.7 becomes 100
  // and passes, while 0.4 becomes 0 and draws the warning.
  const double used = std::trunc(value);
  if (used >= static_cast<double>(low) && used <= static_cast<double>(high)) return;
  // -0.5 truncates to negative zero, which compares equal to 0 and so gets the first text, not the
  // one for negative values.
  const std::string instead = used == 0  ? "the unscaled base tables (those of quality 50) are used"
                              : used < 0 ? "every quantisation step is 1, as at quality 100"
                                         : "quality 100 is used";
  warnings.push_back(preference->where + ": the quality " + minihost::ToUtf8(preference->value) +
                     " is outside " + std::to_string(low) + " to " + std::to_string(high) + "; " + instead);
}

bool PlanPreferences(const SaveOptions& options, SavePlan& plan, std::vector<std::string>& warnings,
                     std::string& message) {
  std::vector<minihost::PreferenceSetting> settings;
  for (const std::string& file : options.preferenceFiles) {
    if (!minihost::ReadPreferenceFile(file, settings, message)) return false;
  }
  const bool prjFileGiven = std::any_of(options.preferences.begin(), options.preferences.end(), GivesPrjFile);
  // The options' own settings go in after those from the files, so they win where both set the
  // same key.
  for (const SaveOptions::Preference& preference : options.preferences) {
    // With PRJFILE=YES before WORLDFILE=NO, the implied setting would come last and override the
    // explicit one, so it is left out.
    if (preference.implied && prjFileGiven) continue;
    const std::wstring category = preference.category.empty() ? plan.format->preferenceCategory
                                                              : minihost::FromUtf8(preference.category);
    settings.push_back({category, minihost::FromUtf8(preference.key), minihost::FromUtf8(preference.value),
                        preference.where});
  }
  for (const minihost::PreferenceSetting& setting : settings) {
    std::wstring problem;
    // An unknown category or key leaves the switch by break and is still added to the plan below;
    // an unreadable value fails the whole plan.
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
  // Both checks look for the last setting of a key, so they have to wait until the list is
  // complete.
  WarnOfPrjWithoutWorldFile(plan, warnings);
  WarnOfQualityOutOfRange(plan, warnings);
  return true;
}

void PlanCarried(const SaveOptions& options, SavePlan& plan, std::vector<std::string>& warnings) {
  const bool jpeg = std::string(plan.format->name) == "JPEG";
  // The ICC choice holds for every format, while Exif and XMP are switched off without a warning
  // when the format is not JPEG.
  plan.writeIcc = options.writeIcc;
  plan.writeExif = jpeg && options.writeExif;
  plan.writeXmp = jpeg && options.writeXmp;
  if (jpeg) {
    plan.comment = options.comment;
  } else if (!options.comment.empty()) {
    warnings.push_back(std::string("-co COMMENT applies to JPEG only; the ") + plan.format->name +
                       " is written without it");
  }
}

void PlanRewrite(const SaveOptions& options, SavePlan& plan, std::vector<std::string>& warnings) {
  // Leaving here first keeps a save that asked for no rewrite from being warned about one.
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
  // Clears what an earlier call left in plan. The warnings list is not cleared, only added to.
  plan = SavePlan();
  if (!ChooseFormat(options, output, plan, message)) return false;
  // Must come before PlanPreferences, whose quality check looks in plan.parameters to see whether
  // the preference matters.
  plan.parameters = options.parameters;
  if (!PlanPreferences(options, plan, warnings, message)) return false;
  PlanRewrite(options, plan, warnings);
  PlanCarried(options, plan, warnings);
  WarnOfUndefinedParameters(plan, warnings);
  return true;
}
