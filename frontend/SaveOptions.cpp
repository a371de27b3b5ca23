/*
 * Turns KEY=VALUE text into SaveOptions. A key found in the creation option table is handled by
 * that entry's apply; any other becomes a module parameter whose type follows from its text.
 */
#include "SaveOptions.h"

#include <cerrno>
#include <cstdlib>

#include "CreationOptions.h"
#include "Text.h"
#include "minihost/base/Utf8.h"
#include "minihost/sidefiles/HostParameters.h"

boost::any ParameterValueFromText(const std::string& text) {
  if (AllDigits(text)) {
    // strtoul sets errno only on failure, so it is cleared first. Digits too large for unsigned
    // long are kept as text, while "007" becomes 7.
    errno = 0;
    const unsigned long value = std::strtoul(text.c_str(), nullptr, 10);
    if (errno == 0) return value;
  }
  const std::string upper = Upper(text);
  if (upper == "TRUE") return true;
  if (upper == "FALSE") return false;
  return minihost::FromUtf8(text);
}

void SetSaveParameter(const std::string& key, const std::string& value, SaveOptions& options) {
  options.parameters[minihost::FromUtf8(key)] = ParameterValueFromText(value);
}

bool ApplyCreationOption(const std::string& text, const std::string& where, SaveOptions& options,
                         std::string& message) {
  // Splits at the first '=', so "COMMENT=a=b" gives the value "a=b", and "=x" is refused for its
  // empty key.
  const std::string::size_type at = text.find('=');
  if (at == std::string::npos || at == 0) {
    message = "-co needs KEY=VALUE, got '" + text + "'";
    return false;
  }
  // GDAL's drivers read numbers past surrounding spaces (" 90"); so do all
  // values here.
  const std::string key = text.substr(0, at), value = Trimmed(text.substr(at + 1));
  const CreationOption* option = CreationOptionNamed(key);
  if (option == nullptr) {
    SetSaveParameter(key, value, options);
    return true;
  }
  // Kept to see whether apply changes the rewrite: rewriteWhere then names the option that last
  // changed it, not one that repeats it.
  const JpegRewrite rewrite = options.rewrite;
  if (!option->apply(value, where, options, message)) return false;
  if (options.rewrite != rewrite) options.rewriteWhere = where;
  return true;
}

void SetStatistics(bool wanted, SaveOptions& options) {
  options.parameters[minihost::kStatisticsParameter] = wanted;
}

bool StatisticsWanted(const SaveOptions& options) { return minihost::StatisticsWanted(options.parameters); }
