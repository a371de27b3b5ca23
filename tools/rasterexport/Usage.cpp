#include "Usage.h"

#include "OptionTable.h"
#include "TextWrap.h"

namespace {

const size_t kTextColumn = 28;

std::string Shown(const OptionHelp& option) {
  return option.argument.empty() ? option.name : option.name + " " + option.argument;
}

// Options without a text of their own (gdal_translate's), side by side.
std::string OptionRun(const std::vector<OptionHelp>& options) {
  std::string lines, line = " ";
  for (const OptionHelp& option : options) {
    const std::string item = Shown(option);
    if (line.size() + 2 + item.size() > kHelpWidth) {
      lines += line + "\n";
      line = " ";
    }
    line += " " + item;
  }
  return lines + line + "\n";
}

}  // namespace

std::string UsageText() {
  std::string text;
  for (const std::string& form : UsageForms()) text += (text.empty() ? "Usage: " : "       ") + form + "\n";
  text += "\n" + HangingLines("", kProgramDescription, 0);
  for (const OptionSection& section : OptionSections()) {
    text += "\n" + section.heading + ":\n";
    if (!section.note.empty()) text += HangingLines("", section.note, 2);
    if (section.options.front().text.empty()) {
      text += OptionRun(section.options);
      continue;
    }
    for (const OptionHelp& option : section.options)
      text += HangingLines("  " + Shown(option), option.text, kTextColumn);
  }
  text += "\nExamples:\n";
  for (const UsageExample& example : UsageExamples())
    text += "  " + std::string(example.command) + "\n" + HangingLines("", example.what, 6);
  return text + "\n" + HangingLines("Exit status:", kExitStatus, 13);
}
