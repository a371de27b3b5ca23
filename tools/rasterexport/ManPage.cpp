/*
 * Assembles the page as one roff string, section by section, from the shared option table, usage
 * forms and examples. Text from those tables passes through Roff before it is joined to macros, so
 * that only the macros written here act as markup.
 */
#include "ManPage.h"

#include "OptionTable.h"

namespace {

// Text as roff shows it literally: backslashes and minus signs escaped, and
// a line that would start with a control character kept as text.
std::string Roff(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  // roff takes a line starting with a dot or apostrophe as a request. The zero-width \& in front
  // prevents that: ".aux.xml" becomes "\&.aux.xml".
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
  return out;
}

std::string Synopsis(const OptionHelp& option) {
  std::string line = "\\fB" + Roff(option.name) + "\\fR";
  if (!option.argument.empty()) line += " \\fI" + Roff(option.argument) + "\\fR";
  return line;
}

}  // namespace

std::string ManPage(const std::string& version) {
  std::string page = ".TH RASTEREXPORT 1 \"\" \"rasterexport " + Roff(version) + "\" \"User Commands\"\n";
  page += ".SH NAME\nrasterexport \\- save rasters as JPEG or PNG with their side files\n";
  page += ".SH SYNOPSIS\n";
  for (const std::string& form : UsageForms()) page += Roff(form) + "\n.br\n";
  page += ".SH DESCRIPTION\n" + Roff(kProgramDescription) + "\n";
  page += ".SH OPTIONS\n";
  for (const OptionSection& section : OptionSections()) {
    page += ".SS " + Roff(section.heading) + "\n";
    if (!section.note.empty()) page += Roff(section.note) + "\n";
    // The first option decides the layout of its whole section: without text, the section becomes
    // a bare list of synopses. Each section must therefore hold at least one option.
    if (section.options.front().text.empty()) {
      page += ".PP\n";
      for (const OptionHelp& option : section.options) page += Synopsis(option) + "\n.br\n";
      continue;
    }
    for (const OptionHelp& option : section.options)
      page += ".TP\n" + Synopsis(option) + "\n" + Roff(option.text) + "\n";
  }
  page += ".SH EXIT STATUS\n" + Roff(kExitStatus) + "\n";
  page += ".SH EXAMPLES\n";
  for (const UsageExample& example : UsageExamples())
    page += ".TP\n\\fB" + Roff(example.command) + "\\fR\n" + Roff(example.what) + "\n";
  page += ".SH SEE ALSO\n\\fBgdal_translate\\fR(1)\n";
  return page;
}
