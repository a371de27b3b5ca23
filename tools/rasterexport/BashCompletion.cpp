/*
 * Assembles a bash script as one string from the option table and the creation options. One pass
 * over the table collects the option names and a case arm for each option with known values; a
 * second pass joins the boolean creation keys. The script tries the booleans after -co first, then
 * the arm of the previous word, then option names, then file names.
 */
#include "BashCompletion.h"

#include <set>

#include "CreationOptions.h"
#include "OptionTable.h"

std::string BashCompletion() {
  // A set, so an option listed in several sections is offered once, in sorted order.
  std::set<std::string> words;
  std::string cases;
  std::set<std::string> withValues;
  for (const OptionSection& section : OptionSections()) {
    for (const OptionHelp& option : section.options) {
      const std::string word = OptionWord(option);
      // -colorinterp_N is typed with the band's number in place of N.
      const bool perBand = word.size() > 2 && word.compare(word.size() - 2, 2, "_N") == 0;
      if (!perBand) words.insert(word);
      // An entry without values is skipped before the insert, so it does not block a later entry
      // for the same word that has them. The first entry with values gets the only arm.
      if (option.values.empty() || !withValues.insert(word).second) continue;
      // Only the N is cut off: -colorinterp_N becomes -colorinterp_[0-9]*, which matches
      // -colorinterp_4.
      const std::string pattern = perBand ? word.substr(0, word.size() - 1) + "[0-9]*" : word;
      cases += "    " + pattern + ") COMPREPLY=($(compgen -W \"" + option.values + "\" -- \"$cur\"))";
      if (word == "-co") cases += "; [[ ${COMPREPLY[0]} == *= ]] && compopt -o nospace";
      cases += "; return ;;\n";
    }
  }
  std::string booleans;
  for (const CreationOption& option : CreationOptions()) {
    if (std::string(option.type) == "boolean")
      booleans += std::string(booleans.empty() ? "" : "|") + option.key;
  }
  std::string options;
  for (const std::string& word : words) options += (options.empty() ? "" : " ") + word;
  return "# bash completion for rasterexport, written from its option table.\n"
         "_rasterexport() {\n"
         "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
         "  if [[ $prev == -co && $cur == @(" +
         booleans +
         ")=* ]]; then\n"
         "    COMPREPLY=($(compgen -W \"${cur%%=*}=YES ${cur%%=*}=NO\" -- \"$cur\")); return\n"
         "  fi\n"
         "  case $prev in\n" +
         cases +
         "  esac\n"
         "  if [[ $cur == -* ]]; then\n"
         "    COMPREPLY=($(compgen -W \"" +
         options +
         "\" -- \"$cur\"))\n"
         "    return\n"
         "  fi\n"
         "  COMPREPLY=($(compgen -f -- \"$cur\"))\n"
         "}\n"
         "complete -o filenames -F _rasterexport rasterexport\n";
}
