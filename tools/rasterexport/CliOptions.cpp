/*
 * Turns the argument list into CliOptions in one pass from left to right. Parser::Parse sorts
 * paths from options, and Option handles one option, fetching its values through Value, which
 * moves the shared index i_ forward. Words that Option does not know are offered to
 * TakeTranslateOption before they are refused. A failure leaves its text in message_ and travels
 * up as false; options may be partly filled by then.
 */
#include "CliOptions.h"

#include <cstdlib>

#include "CreationOptions.h"
#include "Text.h"
#include "TranslateOptions.h"

namespace {

// A whole number of at most nine digits.
bool ParseCount(const std::string& text, unsigned long& out) {
  // Nine digits reach at most 999999999, which fits an unsigned long even where that has 32 bits,
  // so strtoul cannot overflow.
  if (!AllDigits(text) || text.size() > 9) return false;
  out = std::strtoul(text.c_str(), nullptr, 10);
  return true;
}

// Splits at the first separator, so "K=a=b" gives the key "K" and the value "a=b". An empty key is
// refused; an empty value is accepted.
bool SplitAt(const std::string& text, char separator, std::string& key, std::string& value) {
  const std::string::size_type at = text.find(separator);
  if (at == std::string::npos || at == 0) return false;
  key = text.substr(0, at);
  value = text.substr(at + 1);
  return true;
}

// Holds references to the caller's objects, so it must not outlive the ParseOptions call.
class Parser {
 public:
  Parser(const std::vector<std::string>& args, CliOptions& options, std::string& message)
      : args_(args), options_(options), message_(message) {}

  bool Parse() {
    bool optionsEnded = false;
    for (i_ = 0; i_ < args_.size(); ++i_) {
      const std::string& arg = args_[i_];
      // A lone "-" is too short to be an option and counts as a path.
      if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
        options_.paths.push_back(arg);
      } else if (arg == "--") {
        optionsEnded = true;
      } else if (!Option(arg)) {
        return false;
      }
      // Help, version and the format list end the parse at once, so arguments after them are not
      // checked: "-h --frobnicate" succeeds.
      if (options_.action != CliOptions::Export) return true;
    }
    return true;
  }

 private:
  bool Value(std::string& out) {
    // The next word is taken whatever it looks like: "-of -q" sets the format to "-q".
    if (i_ + 1 >= args_.size()) return Fail(args_[i_] + " needs a value");
    out = args_[++i_];
    return true;
  }
  bool Fail(const std::string& message) {
    message_ = message;
    return false;
  }

  bool Option(const std::string& arg) {
    std::string text, key, value;
    if (arg == "--help" || arg == "-h") {
      options_.action = CliOptions::ShowHelp;
    } else if (arg == "--version") {
      options_.action = CliOptions::ShowVersion;
    } else if (arg == "--formats") {
      options_.action = CliOptions::ListFormats;
    } else if (arg == "-q") {
      options_.quiet = true;
    } else if (arg == "--no-stats") {
      SetStatistics(false, options_.save);
    } else if (arg == "-of") {
      if (!Value(options_.save.format)) return false;
    } else if (arg == "-co") {
      // The second argument is the label for messages, as in "-co QUALITY=0 needs a whole number
      // from 1 to 100".
      return Value(text) && ApplyCreationOption(text, "-co " + text, options_.save, message_);
    } else if (arg == "--quality") {
      // Goes through the QUALITY creation option, so both spellings share one range check and one
      // parameter; only the label differs.
      return Value(text) && CreationOptionNamed("QUALITY")->apply(text, arg, options_.save, message_);
    } else if (arg == "--param") {
      if (!Value(text)) return false;
      if (!SplitAt(text, '=', key, value)) return Fail("--param needs KEY=VALUE, got '" + text + "'");
      SetSaveParameter(key, value, options_.save);
    } else if (arg == "--pref") {
      if (!Value(text)) return false;
      std::string category, rest;
      // Cuts at the colon first: "jfif:num_quality=92" gives jfif, num_quality and 92, and the
      // value may contain more colons.
      if (!SplitAt(text, ':', category, rest) || !SplitAt(rest, '=', key, value)) {
        return Fail("--pref needs CATEGORY:KEY=VALUE, got '" + text + "'");
      }
      options_.save.preferences.push_back({category, key, value, "--pref " + text});
    } else if (arg == "--preferences") {
      if (!Value(text)) return false;
      options_.save.preferenceFiles.push_back(text);
    } else if (arg == "-j") {
      unsigned long jobs;
      if (!Value(text)) return false;
      // Zero is refused because CliOptions::jobs uses it for "not given".
      if (!ParseCount(text, jobs) || jobs == 0)
        return Fail("-j needs a whole number from 1, got '" + text + "'");
      options_.jobs = static_cast<unsigned>(jobs);
    } else if (arg == "--config") {
      // Takes two words; Fail replaces Value's message with one that names both.
      if (!Value(key) || !Value(value)) return Fail("--config needs KEY VALUE");
      options_.configOptions.emplace_back(key, value);
    } else if (arg == "--debug") {
      if (!Value(value)) return false;
      options_.configOptions.emplace_back("CPL_DEBUG", value);
    } else if (arg == "-oo") {
      if (!Value(text)) return false;
      // The split only checks the form; the whole NAME=VALUE text is stored.
      if (!SplitAt(text, '=', key, value)) return Fail("-oo needs NAME=VALUE, got '" + text + "'");
      options_.openOptions.push_back(text);
    } else if (arg == "-if") {
      if (!Value(text)) return false;
      options_.inputFormats.push_back(text);
    } else {
      // i_ is passed along so that the option's values are consumed too. For MissingValues and
      // Refused, message_ is left as the callee set it.
      switch (TakeTranslateOption(args_, i_, options_.translateOptions, message_)) {
        case TranslateOption::Taken:
          return true;
        case TranslateOption::MissingValues:
        case TranslateOption::Refused:
          return false;
        case TranslateOption::NotOne:
          return Fail("unknown option " + arg);
      }
    }
    return true;
  }

  const std::vector<std::string>& args_;
  CliOptions& options_;
  std::string& message_;
  size_t i_ = 0;
};

}  // namespace

bool ParseOptions(const std::vector<std::string>& args, CliOptions& options, std::string& message) {
  return Parser(args, options, message).Parse();
}
