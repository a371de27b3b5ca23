#pragma once
// rasterexport's options as one table, from which --help, the man page and
// the bash completion are all written, so that the three cannot drift apart.
// The -co entries come from the creation option table the plug-in shares.

#include <string>
#include <vector>

struct OptionHelp {
  std::string name;      // as shown: "-of", "-scale[_N]"; the word typed ends before '['
  std::string argument;  // "FORMAT"; empty when the option takes none
  std::string text;      // what it does; empty for gdal_translate's options, which GDAL documents
  std::string values;    // what the argument may be, for completion: "gray rgb rgba"
};

struct OptionSection {
  std::string heading;  // "Output", ...
  std::string note;     // a sentence shown under the heading; may be empty
  std::vector<OptionHelp> options;
};

const std::vector<OptionSection>& OptionSections();

// The word typed for an option: its name up to any '['.
std::string OptionWord(const OptionHelp& option);

struct UsageExample {
  const char* command;
  const char* what;
};

const std::vector<UsageExample>& UsageExamples();

// The forms of the command line, one a line, each starting with "rasterexport".
const std::vector<std::string>& UsageForms();

// What the program does, in one paragraph.
extern const char kProgramDescription[];

// The exit statuses, in one line.
extern const char kExitStatus[];
