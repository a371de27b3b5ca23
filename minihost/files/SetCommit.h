#pragma once
// Installs a save's files and removes its stale ones as one undoable step.

#include <string>
#include <vector>

#include "minihost/files/OutputDirectory.h"

namespace minihost {

// A pending file: written under temporary in directory, to become name.
// lock is the descriptor that holds it (synced before it is published).
struct CommitFile {
  OutputDirectory* directory;
  std::string temporary;
  std::string name;
  int lock;
};

// A name where an earlier save may have left a file that the commit removes
// (a regular file or a link; whatever else, or nothing, is there is left).
struct StaleFile {
  OutputDirectory* directory;
  std::string name;
};

// Makes every file durable, then under an exclusive lock on every directory
// puts each in place (an older file of the name is exchanged with it, and
// kept until the end), moves every stale file aside and syncs the
// directories; then removes what was replaced. A step that fails undoes
// every earlier one, so the directories hold exactly what they held before,
// and gives its index in failedStep (files first, then stale files; a
// directory sync counts as step 0) with errno set; the pending files are
// then still at their temporary names.
bool CommitSet(const std::vector<CommitFile>& files, const std::vector<StaleFile>& stale, size_t& failedStep);

}  // namespace minihost
