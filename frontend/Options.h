#pragma once
// Command-line options of rasterexport.

#include <string>
#include <utility>
#include <vector>

#include "host/CreatableGridCoverageFormat.h"
#include "minihost/jpegfile/JpegRecoding.h"

struct Options {
  enum Action { Export, ListFormats, ShowVersion, ShowHelp };
  Action action = Export;
  std::string format;              // as given to -of; empty: from the output's extension
  std::vector<std::string> paths;  // INPUT... then OUTPUT or DIRECTORY
  bool quiet = false;
  unsigned jobs = 0;  // -j; 0: the number of processors
  tamsor::raster::ParameterMap parameters;
  struct Preference {
    std::string category;  // empty: the chosen format's category (-co WORLDFILE)
    std::string key, value;
    std::string where;  // the option that gave it, for messages
  };
  std::vector<Preference> preferences;
  std::vector<std::string> preferenceFiles;
  minihost::JpegCoding jpegCoding = minihost::JpegCoding::AsWritten;  // -co OPTIMIZE, -co PROGRESSIVE
  std::string jpegCodingWhere;                                        // the option that chose it
  std::vector<std::string> translateOptions;                          // handed to GDALTranslate as given
  std::vector<std::string> openOptions;   // -oo NAME=VALUE, for opening each input
  std::vector<std::string> inputFormats;  // -if: the GDAL drivers that may open the inputs
  std::vector<std::pair<std::string, std::string>> configOptions;
};

// Parses the arguments after the program name; false with a message on a usage error.
bool ParseOptions(const std::vector<std::string>& args, Options& options, std::string& message);

// A parameter value from its text: digits → unsigned long, true/false → bool, else the text.
boost::any ParameterValueFromText(const std::string& text);

// One -co KEY=VALUE (as GDAL's creation options are given) into options'
// parameters and preferences; false with a message when it is malformed.
bool ParseCreationOption(const std::string& text, Options& options, std::string& message);

// The text of --help.
std::string UsageText();
