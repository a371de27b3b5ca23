// Fuzz target: the command line and the preference file of rasterexport. The
// input is NUL-separated arguments up to an empty one, then the text of an INI
// file. The arguments go through ParseOptions, their parameter values through
// ParameterValueFromText, their preferences and the file into the store, and
// every preference named anywhere is then queried as a number and as a
// boolean. Anything the oracles below reject aborts.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CliOptions.h"
#include "FuzzSupport.h"
#include "host/Preferences.h"
#include "host/TerrException.h"
#include "minihost/base/PreferenceStore.h"
#include "minihost/base/Utf8.h"

namespace {

using fuzzsupport::Fail;

bool AllDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// A parameter's value must be what its text says.
void CheckParameterValue(const std::string& text) {
  const boost::any value = ParameterValueFromText(text);
  if (const unsigned long* number = boost::any_cast<unsigned long>(&value)) {
    if (!AllDigits(text)) Fail("'" + text + "' became the number " + std::to_string(*number));
    const size_t first = text.find_first_not_of('0');
    const std::string digits = first == std::string::npos ? "0" : text.substr(first);
    if (std::to_string(*number) != digits) Fail("'" + text + "' became " + std::to_string(*number));
  } else if (const bool* flag = boost::any_cast<bool>(&value)) {
    std::string lower = text;
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (lower != (*flag ? "true" : "false")) Fail("'" + text + "' became a bool");
  } else if (boost::any_cast<std::wstring>(&value) == nullptr) {
    Fail("'" + text + "' became a value of an unexpected type");
  } else if (AllDigits(text) && text.size() < 20) {
    Fail("the digits '" + text + "' stayed text");
  }
}

// A refused command line says why; how many paths an export needs, and in
// which format, is the export plan's to check.
void CheckParsed(bool parsed, const std::string& message) {
  if (!parsed && message.empty()) Fail("a refused command line has no message");
}

// Queries a preference both ways; the answers are the default or a value of
// the asked type, and a failed query says why.
void Query(const std::wstring& category, const std::wstring& key) {
  const double kDefaultNumber = 12345.5;
  const int kDefaultBoolean = 7;
  {
    TerrException error("FuzzOptions", "Query");
    const double number =
        tpmg_GetNumberPreference(category.c_str(), key.c_str(), kDefaultNumber, error.ErrorReportHandle());
    if (!std::isfinite(number)) Fail("a number preference is not finite");
    if (!error.IsClear() && number != kDefaultNumber) Fail("a failed number query gave a value");
    error.DiscardErrorReport();
  }
  {
    TerrException error("FuzzOptions", "Query");
    const int boolean =
        tpmg_GetBooleanPreference(category.c_str(), key.c_str(), kDefaultBoolean, error.ErrorReportHandle());
    if (boolean != 0 && boolean != 1 && boolean != kDefaultBoolean)
      Fail("a boolean preference is " + std::to_string(boolean));
    if (!error.IsClear() && boolean != kDefaultBoolean) Fail("a failed boolean query gave a value");
    error.DiscardErrorReport();
  }
}

// Section names and keys of an INI text, as far as a reader can tell them.
std::set<std::pair<std::string, std::string>> NamesIn(const std::string& ini) {
  std::set<std::pair<std::string, std::string>> names;
  std::string section;
  size_t start = 0;
  while (start <= ini.size()) {
    size_t end = ini.find('\n', start);
    if (end == std::string::npos) end = ini.size();
    const std::string line = ini.substr(start, end - start);
    const size_t open = line.find('['), close = line.rfind(']');
    if (open != std::string::npos && close != std::string::npos && close > open) {
      section = line.substr(open + 1, close - open - 1);
    } else if (line.find('=') != std::string::npos) {
      names.insert({section, line.substr(0, line.find('='))});
    }
    start = end + 1;
  }
  return names;
}

std::wstring Wide(const std::string& text) { return minihost::FromUtf8(text); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::InputReader in(data, size);
  std::vector<std::string> arguments = {"rasterexport"};
  for (std::string argument = in.Until('\0'); !argument.empty(); argument = in.Until('\0'))
    arguments.push_back(argument);
  const std::string ini = in.Rest();

  CliOptions options;
  std::string message;
  const bool parsed =
      ParseOptions(std::vector<std::string>(arguments.begin() + 1, arguments.end()), options, message);
  CheckParsed(parsed, message);
  for (size_t i = 1; i + 1 < arguments.size(); ++i) {
    if (arguments[i] == "--param") {
      const std::string& text = arguments[i + 1];
      if (text.find('=') != std::string::npos) CheckParameterValue(text.substr(text.find('=') + 1));
    }
  }
  CheckParameterValue(ini);

  minihost::ClearPreferences();
  // --pref cannot name a category with a colon: only a loaded file could
  // change this one, and it is not a boolean.
  minihost::SetPreference(L"fuzz:marker", L"kept", L"kept");
  for (const SaveOptions::Preference& preference : options.save.preferences)
    minihost::SetPreference(Wide(preference.category), Wide(preference.key), Wide(preference.value));
  const std::string path = std::string(fuzzsupport::ScratchDirectory()) + "/preferences.ini";
  {
    std::ofstream file(path, std::ios::binary);
    file << ini;
  }
  std::string loadMessage;
  const bool loaded = minihost::LoadPreferenceFile(path, loadMessage);
  if (!loaded) {
    if (loadMessage.empty()) Fail("a refused preference file has no message");
    TerrException error("FuzzOptions", "marker");
    if (tpmg_GetBooleanPreference(L"fuzz:marker", L"kept", 7, error.ErrorReportHandle()) != 7 ||
        error.IsClear())
      Fail("a refused preference file changed the store");
    error.DiscardErrorReport();
  }

  for (const wchar_t* category : {L"jfif", L"PNG"}) {
    for (const wchar_t* key : {L"num_quality", L"create_world_file", L"create_prj_file"})
      Query(category, key);
  }
  for (const SaveOptions::Preference& preference : options.save.preferences)
    Query(Wide(preference.category), Wide(preference.key));
  for (const auto& name : NamesIn(ini)) Query(Wide(name.first), Wide(name.second));
  minihost::ClearPreferences();
  std::remove(path.c_str());
  return 0;
}
