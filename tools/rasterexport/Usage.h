#pragma once
// The text of rasterexport --help, from the option table, within 80 columns.

#include <string>

std::string UsageText();
