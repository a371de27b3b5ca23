#pragma once
// The host's preference store, filled from INI files and the command line.
// Implemented in Preferences.cpp.

#include <string>
#include <vector>

namespace minihost {

void SetPreference(const std::wstring& category, const std::wstring& key, const std::wstring& value);
void ClearPreferences();
// One preference as a file or the command line gives it; where names its
// origin for messages ("prefs.ini:3"), empty for the command line.
struct PreferenceSetting {
  std::wstring category, key, value;
  std::string where;
};
// For its lifetime, preferences read on this thread come from settings first
// (the last setting of a preference wins), then from the store: the
// preferences of one save in a process that makes many at once.
class ScopedPreferences {
 public:
  explicit ScopedPreferences(std::vector<PreferenceSetting> settings);
  ScopedPreferences(const ScopedPreferences&) = delete;
  ScopedPreferences& operator=(const ScopedPreferences&) = delete;
  ~ScopedPreferences();

 private:
  std::vector<PreferenceSetting> settings_;
  const std::vector<PreferenceSetting>* previous_;
};
// Reads an INI file ([category] sections, key=value lines, ; or # comments)
// and appends its settings in file order, storing nothing. False with a
// message, and nothing appended, when the file cannot be read or a line is malformed.
bool ReadPreferenceFile(const std::string& path, std::vector<PreferenceSetting>& settings,
                        std::string& message);
// ReadPreferenceFile, then stores every setting.
bool LoadPreferenceFile(const std::string& path, std::string& message);
// Whether the host reads this preference (categories and keys match without
// regard to ASCII case) and can read its value as the preference's type.
// Otherwise message says why, naming what the host reads.
enum class PreferenceCheck { Readable, UnknownCategory, UnknownKey, Unreadable };
PreferenceCheck CheckPreference(const PreferenceSetting& setting, std::wstring& message);
// The host's reading of a boolean preference's text (true/yes/on/1, false/no/off/0,
// any case); false when it reads as neither.
bool ReadBooleanPreferenceText(const std::wstring& text, bool& value);
// The host's reading of a number preference's text (C locale, the whole text);
// false when it is not a finite number.
bool ReadNumberPreferenceText(const std::wstring& text, double& value);

}  // namespace minihost
