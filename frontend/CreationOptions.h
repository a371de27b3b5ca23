#pragma once
// The creation options (-co KEY=VALUE) of both front ends, as one table: each
// key's value type, the formats it applies to, what it does, and how its
// value goes into the save's options. Any other key is a save parameter.

#include <string>
#include <vector>

#include "SaveOptions.h"

struct CreationOption {
  const char* key;          // matched in any case
  const char* type;         // as GDAL's creation option lists name it: "int", "boolean"
  const char* formats;      // the formats it applies to, by name: "JPEG", "JPEG PNG"
  const char* description;  // one line, for --help and driver metadata
  // Puts value into options; false with a message when the option does not take it.
  bool (*apply)(const std::string& value, const std::string& where, SaveOptions& options,
                std::string& message);
};

const std::vector<CreationOption>& CreationOptions();

// The table's option of that key (any case), null when it has none.
const CreationOption* CreationOptionNamed(const std::string& key);

// True when option applies to the format of that name.
bool CreationOptionAppliesTo(const CreationOption& option, const std::string& format);
