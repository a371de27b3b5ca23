#pragma once
// rasterexport(1), the man page, from the option table that --help shows.

#include <string>

// The page in roff (man macros) for rasterexport version.
std::string ManPage(const std::string& version);
