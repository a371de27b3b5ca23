#pragma once
// Command-line options of rasterexport.

#include <string>
#include <utility>
#include <vector>

#include "host/CreatableGridCoverageFormat.h"

struct Options {
  enum Action { Export, ListFormats, ShowVersion, ShowHelp };
  Action action = Export;
  std::string format;  // "JPEG" or "PNG"; empty: from the output's extension
  std::string input;
  std::string output;
  bool quiet = false;
  tamsor::raster::ParameterMap parameters;
  struct Preference {
    std::string category, key, value;
  };
  std::vector<Preference> preferences;
  std::vector<std::string> preferenceFiles;
};

// Parses argv; false with a message on a usage error.
bool ParseOptions(int argc, char** argv, Options& options, std::string& message);

// "JPEG" for .jpg .jpeg .jfif, "PNG" for .png (any case); empty otherwise.
std::string FormatFromExtension(const std::string& path);

// A parameter value from its text: digits → unsigned long, true/false → bool, else the text.
boost::any ParameterValueFromText(const std::string& text);

extern const char kUsage[];
