#pragma once
// A save's options checked before any input is read: the format, the
// parameters and preferences it will use, and what to warn about.

#include <string>
#include <vector>

#include "Formats.h"
#include "SaveOptions.h"

struct SavePlan {
  const OutputFormat* format = nullptr;
  tamsor::raster::ParameterMap parameters;
  struct Preference {
    std::wstring category, key, value;
    std::string where;
  };
  std::vector<Preference> preferences;  // in the order they apply: the last of a key wins
  JpegRewrite rewrite = JpegRewrite::None;
  std::string rewriteWhere;
  bool writeIcc = true, writeExif = true, writeXmp = true;  // the source's, into the file itself
  std::string comment;                                      // a JPEG's COM segment
};

// False with a message when options cannot make a save. output names the
// format when options.format is empty. Parameters the format does not define
// and preferences the host does not read are kept, with a warning each; a
// rewrite or comment asked of another format than JPEG is dropped with a
// warning. -co WORLDFILE and -co PRJFILE mean the same in either order; a
// projection file asked for without a world file, and a preferred quality
// the module takes out of its range, draw a warning.
bool PlanSave(const SaveOptions& options, const std::string& output, SavePlan& plan,
              std::vector<std::string>& warnings, std::string& message);
