#pragma once
// The bash completion of rasterexport, from the option table that --help
// shows: option names, the values of options that take a known set (-of's
// format names, -co's keys and YES/NO, -r's methods, ...), file names otherwise.

#include <string>

std::string BashCompletion();
