// The preference store: (category, key) → text, filled by the command line, a
// preference file or the tests, and read through the host's tpmg_ calls.

#include "host/Preferences.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

#include "minihost/base/BoundedText.h"
#include "minihost/base/ErrorReports.h"
#include "minihost/base/PreferenceStore.h"
#include "minihost/base/Utf8.h"
#ifdef MINIHOST_TEST_SEAMS
#include "minihost/base/PreferenceSeam.h"
#endif

namespace {

// Categories and keys match without regard to ASCII case, as the sections of a
// preference file are written by hand.
std::wstring Folded(const std::wstring& text) {
  std::wstring folded = text;
  for (wchar_t& c : folded) {
    // Only A to Z are folded, whatever the locale; accented letters must match exactly.
    if (c >= L'A' && c <= L'Z') c = c - L'A' + L'a';
  }
  return folded;
}

// The folded category, then the folded key. Code that builds one must fold both parts, or the
// lookup misses the entry.
typedef std::pair<std::wstring, std::wstring> Name;

// The store shared by all threads; values is read and written only while mutex is held.
struct PreferenceState {
  std::mutex mutex;
  std::map<Name, std::wstring> values;
};

// The settings of the ScopedPreferences open on this thread, if any.
thread_local const std::vector<minihost::PreferenceSetting>* scopedSettings = nullptr;

PreferenceState& State() {
  // Allocated on first use and never deleted, so preferences can still be read while static
  // objects are destroyed at exit.
  static PreferenceState* state = new PreferenceState;
  return *state;
}

// Serves narrow and wide strings alike. Dropping '\r' lets files with CR LF line ends parse, since
// getline removes only the LF. Blank text gives an empty string.
template <class String>
String Trimmed(const String& text) {
  size_t first = 0, last = text.size();
  while (first < last && (text[first] == ' ' || text[first] == '\t' || text[first] == '\r')) ++first;
  while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t' || text[last - 1] == '\r')) --last;
  return text.substr(first, last - first);
}

std::wstring Described(const wchar_t* category, const wchar_t* key) {
  return std::wstring(category) + L":" + key;
}

// The stored text of a preference. False with a report when the query must
// fail; found tells whether the preference is set.
bool Look(const wchar_t* category, const wchar_t* key, TerrErrorReportHandle error, bool& found,
          std::wstring& value) {
  // Set before any return, because the callers pass an uninitialised found.
  found = false;
  if (category == nullptr || key == nullptr) {
    minihost::RecordError(error, L"A preference was asked for without a category or key.");
    return false;
  }
#ifdef MINIHOST_TEST_SEAMS
  std::wstring message;
  if (minihost::seam::PreferenceQueryFails(message)) {
    minihost::RecordError(error, message);
    return false;
  }
#endif
  PreferenceState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  if (scopedSettings != nullptr) {
    // Searched from the end so that the last setting wins: with num_quality=50 followed by
    // num_quality=80 the answer is 80, and the store is not consulted.
    for (auto setting = scopedSettings->rbegin(); setting != scopedSettings->rend(); ++setting) {
      if (Folded(setting->category) == Folded(category) && Folded(setting->key) == Folded(key)) {
        found = true;
        value = setting->value;
        return true;
      }
    }
  }
  auto it = state.values.find(Name(Folded(category), Folded(key)));
  // An unset preference is no error: found stays false, no report is left and the caller returns
  // its default.
  if (it == state.values.end()) return true;
  found = true;
  value = it->second;
  return true;
}

// The C-locale reading of a finite number that fills the whole text.
bool ParseNumber(const std::wstring& text, double& out) {
  std::string narrow = minihost::ToUtf8(Trimmed(text));
  // from_chars takes a minus sign but no plus, so one plus is dropped: "+75" reads as 75, while
  // "++75" still starts with a plus and is rejected below.
  if (!narrow.empty() && narrow[0] == '+') narrow.erase(0, 1);
  if (narrow.empty() || narrow[0] == '+') return false;
  const char* end = narrow.data() + narrow.size();
  std::from_chars_result result = std::from_chars(narrow.data(), end, out);
  // The pointer check rejects trailing text such as "90%", and isfinite rejects "inf" and "nan",
  // which from_chars parses.
  return result.ec == std::errc() && result.ptr == end && std::isfinite(out);
}

bool ParseBoolean(const std::wstring& text, int& out) {
  const std::wstring word = Folded(Trimmed(text));
  if (word == L"true" || word == L"yes" || word == L"on" || word == L"1") {
    out = 1;
  } else if (word == L"false" || word == L"no" || word == L"off" || word == L"0") {
    out = 0;
  } else {
    return false;
  }
  return true;
}

std::wstring UnreadableMessage(const wchar_t* category, const wchar_t* key, const std::wstring& text,
                               bool boolean) {
  return L"The preference " + Described(category, key) + L" is \"" + text + L"\", which is not " +
         (boolean ? L"true or false." : L"a number.");
}

// The preferences the formats read: the same keys in each format's category.
const wchar_t* const kCategories[] = {L"jfif", L"PNG"};
// boolean selects the parser that CheckPreference tries on the value: ParseBoolean when true,
// ParseNumber when false.
struct KnownKey {
  const wchar_t* key;
  bool boolean;
};
// The tpmg_ queries do not consult this table. A change here alters what CheckPreference accepts
// and lists, not what a query returns.
const KnownKey kKeys[] = {{L"num_quality", false}, {L"create_world_file", true}, {L"create_prj_file", true}};

// "a", "a and b", "a, b and c".
template <class Iterator>
std::wstring Listed(Iterator first, Iterator last) {
  std::wstring text;
  for (Iterator it = first; it != last; ++it) {
    if (it != first) text += std::next(it) == last ? L" and " : L", ";
    text += *it;
  }
  return text;
}

}  // namespace

extern "C" {

// Returns defaultValue when the query fails, the preference is unset or its text is no number; the
// first and last also leave a report. The number is not range-checked, so that is up to the
// caller.
double tpmg_GetNumberPreference(const wchar_t* category, const wchar_t* key, double defaultValue,
                                TerrErrorReportHandle error) {
  bool found;
  std::wstring text;
  if (!Look(category, key, error, found, text) || !found) return defaultValue;
  double value;
  if (!ParseNumber(text, value)) {
    minihost::RecordError(error, UnreadableMessage(category, key, text, false));
    return defaultValue;
  }
  return value;
}

int tpmg_GetBooleanPreference(const wchar_t* category, const wchar_t* key, int defaultValue,
                              TerrErrorReportHandle error) {
  bool found;
  std::wstring text;
  if (!Look(category, key, error, found, text) || !found) return defaultValue;
  int value;
  if (!ParseBoolean(text, value)) {
    minihost::RecordError(error, UnreadableMessage(category, key, text, true));
    return defaultValue;
  }
  return value;
}

}  // extern "C"

namespace minihost {

void SetPreference(const std::wstring& category, const std::wstring& key, const std::wstring& value) {
  PreferenceState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  // Replaces any earlier text. The value is not checked here, so unreadable text shows up only
  // when it is queried or passed to CheckPreference.
  state.values[Name(Folded(category), Folded(key))] = value;
}

// Scopes nest, but an inner one hides the outer one instead of adding to it: a preference missing
// from the inner settings is looked up in the store next. The pointer is thread-local, so threads
// started inside the scope do not see these settings.
ScopedPreferences::ScopedPreferences(std::vector<PreferenceSetting> settings)
    : settings_(std::move(settings)), previous_(scopedSettings) {
  scopedSettings = &settings_;
}

// Scopes must end on the thread that opened them and in reverse order, or scopedSettings could
// point at a destroyed vector.
ScopedPreferences::~ScopedPreferences() { scopedSettings = previous_; }

// Empties the store only; the settings of an open ScopedPreferences still answer queries.
void ClearPreferences() {
  PreferenceState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.values.clear();
}

bool ReadPreferenceFile(const std::string& path, std::vector<PreferenceSetting>& settings,
                        std::string& message) {
  std::string contents;
  switch (minihost::ReadBoundedText(path, minihost::kPreferenceFileLimit, contents)) {
    case minihost::BoundedRead::Read:
      break;
    case minihost::BoundedRead::TooLarge:
      message = "Cannot read the preference file " + path + ": it holds more than " +
                minihost::LimitText(minihost::kPreferenceFileLimit) + ", the most a preference file may hold";
      return false;
    case minihost::BoundedRead::Failed:
      message = "Cannot read the preference file " + path + ": " + std::strerror(errno);
      return false;
  }
  std::istringstream in(contents);
  std::vector<PreferenceSetting> read;
  std::wstring category;
  bool inSection = false;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    // A UTF-8 byte order mark would otherwise stay in front of the first line and keep "[PNG]"
    // from being seen as a header.
    if (number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    const std::string text = Trimmed(line);
    const std::string where = path + ":" + std::to_string(number);
    // Comment marks count only at the start of a line: "num_quality=80 ; high" gives the value "80
    // ; high", which does not read as a number.
    if (text.empty() || text[0] == ';' || text[0] == '#') continue;
    if (text[0] == '[') {
      const std::string name =
          text.size() >= 2 && text.back() == ']' ? Trimmed(text.substr(1, text.size() - 2)) : "";
      // An empty name stands for both a missing closing bracket, as in "[PNG", and a blank name,
      // as in "[ ]".
      if (name.empty()) {
        message = where + ": malformed section header \"" + text + "\"";
        return false;
      }
      category = FromUtf8(name);
      inSection = true;
      continue;
    }
    // The first '=' splits the line, so "a=b=c" is key a with value "b=c". An empty value is
    // accepted, an empty key is not.
    const size_t equals = text.find('=');
    if (equals == std::string::npos || Trimmed(text.substr(0, equals)).empty()) {
      message = where + ": expected key=value, found \"" + text + "\"";
      return false;
    }
    if (!inSection) {
      message = where + ": the key \"" + Trimmed(text.substr(0, equals)) + "\" is outside any [section]";
      return false;
    }
    // Duplicates are kept in file order. Storing them in turn and searching scoped settings from
    // the end both let the later one win.
    read.push_back({category, FromUtf8(Trimmed(text.substr(0, equals))),
                    FromUtf8(Trimmed(text.substr(equals + 1))), where});
  }
  settings.insert(settings.end(), read.begin(), read.end());
  return true;
}

bool LoadPreferenceFile(const std::string& path, std::string& message) {
  // The whole file is read before anything is stored, so a malformed file
  // changes no preference.
  std::vector<PreferenceSetting> settings;
  if (!ReadPreferenceFile(path, settings, message)) return false;
  // The lock is taken anew for each setting, so a query on another thread may see some of the
  // file's settings before the rest.
  for (const PreferenceSetting& setting : settings)
    SetPreference(setting.category, setting.key, setting.value);
  return true;
}

bool ReadBooleanPreferenceText(const std::wstring& text, bool& value) {
  int read;
  // value is written only when the text is readable; otherwise it keeps what the caller put there.
  if (!ParseBoolean(text, read)) return false;
  value = read != 0;
  return true;
}

// Use value only when this returns true: for "90%" it already holds 90 when the trailing text is
// rejected.
bool ReadNumberPreferenceText(const std::wstring& text, double& value) { return ParseNumber(text, value); }

// Checks category, key and value in that order and reports the first that fails. Only the type of
// the value is tested, so num_quality=500 is Readable. message is left alone on success.
PreferenceCheck CheckPreference(const PreferenceSetting& setting, std::wstring& message) {
  const std::wstring category = Folded(setting.category), key = Folded(setting.key);
  // The known names keep their spelling for the message, so they are folded for the comparison:
  // PNG is compared as png.
  if (std::none_of(std::begin(kCategories), std::end(kCategories),
                   [&](const wchar_t* known) { return Folded(known) == category; })) {
    message = L"The host has no preference category \"" + setting.category + L"\"; it knows " +
              Listed(std::begin(kCategories), std::end(kCategories)) + L".";
    return PreferenceCheck::UnknownCategory;
  }
  std::vector<const wchar_t*> keys;
  const KnownKey* known = nullptr;
  for (const KnownKey& candidate : kKeys) {
    keys.push_back(candidate.key);
    // The loop goes on after a match because keys must hold the whole list for the message below.
    if (Folded(candidate.key) == key) known = &candidate;
  }
  if (known == nullptr) {
    message = L"The host reads no preference " + Described(setting.category.c_str(), setting.key.c_str()) +
              L"; it reads " + Listed(keys.begin(), keys.end()) + L".";
    return PreferenceCheck::UnknownKey;
  }
  double number;
  int boolean;
  const bool readable =
      known->boolean ? ParseBoolean(setting.value, boolean) : ParseNumber(setting.value, number);
  if (!readable) {
    message = UnreadableMessage(setting.category.c_str(), setting.key.c_str(), setting.value, known->boolean);
    return PreferenceCheck::Unreadable;
  }
  return PreferenceCheck::Readable;
}

}  // namespace minihost
