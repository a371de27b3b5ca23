#pragma once
// What a command line asks for, checked before any input is read: the format,
// the saves, the parameters and preferences, and what to warn about.

#include <string>
#include <vector>

#include "Formats.h"
#include "InputSource.h"
#include "Options.h"
#include "minihost/base/PreferenceStore.h"

struct ExportPlan {
  struct Save {
    std::string input, output;
  };
  const OutputFormat* format = nullptr;
  std::vector<Save> saves;
  bool batch = false;  // several inputs, or the last argument a directory
  unsigned jobs = 1;   // saves at a time, at most one per input
  bool quiet = false;
  tamsor::raster::ParameterMap parameters;
  InputOpening input;                                    // how each input is opened
  std::vector<minihost::PreferenceSetting> preferences;  // to be stored in this order
  minihost::JpegCoding jpegCoding = minihost::JpegCoding::AsWritten;
};

// False with a message on a usage error. Parameters the format does not define
// and preferences the host does not read are kept, with a warning each.
bool PlanExport(const Options& options, ExportPlan& plan, std::vector<std::string>& warnings,
                std::string& message);

// A batch output's name: the input's file name without its extension.
std::string InputStem(const std::string& input);
