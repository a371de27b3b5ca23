#pragma once
// What a command line asks for, checked before any input is read: the saves,
// how each input is opened, and the one save plan they all follow.

#include <string>
#include <vector>

#include "CliOptions.h"
#include "InputSource.h"
#include "SavePlan.h"

struct ExportPlan {
  struct Save {
    std::string input, output;
  };
  SavePlan save;
  std::vector<Save> saves;
  bool batch = false;  // several inputs, or the last argument a directory
  unsigned jobs = 1;   // saves at a time, at most one per input
  bool quiet = false;
  InputOpening input;  // how each input is opened
};

// False with a message on a usage error; warnings as PlanSave gives them.
bool PlanExport(const CliOptions& options, ExportPlan& plan, std::vector<std::string>& warnings,
                std::string& message);

// A batch output's name: the input's file name without its extension.
std::string InputStem(const std::string& input);
