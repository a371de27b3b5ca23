#pragma once
// What an output names, decided by the one rule every save of both front
// ends follows, before anything is read or written.

#include <string>
#include <utility>
#include <vector>

#include "SavePlan.h"

struct OutputCheck {
  enum Kind {
    File,     // a name in a directory: the save writes its set of files there
    Stream,   // a descriptor of this process (/dev/stdout, /dev/fd/N, /vsistdout/): written through
    Device,   // a name that is itself a device or a FIFO: written through, no side files
    Refused,  // nothing can be written there
  };
  Kind kind = File;
  // Refused: the message, naming the output, and what would work instead
  // where something would (empty otherwise).
  std::string reason, hint;
  // Refused because of the plan, not the output alone (a rewrite asked of a
  // stream): the options are at fault, not the name.
  bool byPlan = false;
};

OutputCheck CheckOutput(const SavePlan& plan, const std::string& output);

// True when output names a descriptor of this process that is, or shares its
// open file with, standard output.
bool IsStandardOutput(const std::string& output);

// Every file a save to output would write (the image and its side files), as
// UTF-8 names: two saves whose lists share a name cannot both be made.
std::vector<std::string> OutputSetNames(const std::string& output);

// Why saves (input, output) cannot be made together as named: an input named
// twice, however spelled (a link, another path, another case where the file
// system folds it), or two outputs that their directory's file system folds
// into one name. Empty when none.
std::string BatchNameClash(const std::vector<std::pair<std::string, std::string>>& saves);
