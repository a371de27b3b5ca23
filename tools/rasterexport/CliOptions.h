#pragma once
// Command-line options of rasterexport: what the saves need (SaveOptions)
// and what only the command line has (paths, batch, input opening, progress).

#include <string>
#include <utility>
#include <vector>

#include "SaveOptions.h"

struct CliOptions {
  enum Action { Export, ListFormats, ShowVersion, ShowHelp };
  Action action = Export;
  SaveOptions save;
  std::vector<std::string> paths;  // INPUT... then OUTPUT or DIRECTORY
  bool quiet = false;
  unsigned jobs = 0;                          // -j; 0: the number of processors
  std::vector<std::string> translateOptions;  // handed to GDALTranslate as given
  std::vector<std::string> openOptions;       // -oo NAME=VALUE, for opening each input
  std::vector<std::string> inputFormats;      // -if: the GDAL drivers that may open the inputs
  std::vector<std::pair<std::string, std::string>> configOptions;
};

// Parses the arguments after the program name; false with a message on a usage error.
bool ParseOptions(const std::vector<std::string>& args, CliOptions& options, std::string& message);
