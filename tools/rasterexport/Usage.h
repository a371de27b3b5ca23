#pragma once
// The text of rasterexport --help.

#include <string>

std::string UsageText();
