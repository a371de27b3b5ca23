/*
 * Records one level of a directory as a sorted map from entry name to contents or a marker text,
 * so two snapshots compare with ==.
 */
#include "tests/support/DirectorySnapshot.h"

#include <filesystem>

#include "tests/support/Decode.h"

namespace testsupport {

namespace {

std::vector<uint8_t> Marker(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

}  // namespace

Snapshot TakeSnapshot(const std::string& directory) {
  Snapshot snapshot;
  // The iterator does not descend, so changes inside a subdirectory do not show.
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    // Links are tested first because is_directory and is_regular_file follow them and would report
    // the target's kind.
    if (entry.is_symlink()) {
      snapshot[name] = Marker("<link:" + std::filesystem::read_symlink(entry.path()).string() + ">");
    } else if (entry.is_directory()) {
      snapshot[name] = Marker("<dir>");
    } else if (entry.is_regular_file()) {
      snapshot[name] = ReadFileBytes(entry.path().string());
    } else {
      snapshot[name] = Marker("<other>");
    }
  }
  return snapshot;
}

std::vector<std::string> Names(const Snapshot& snapshot) {
  std::vector<std::string> names;
  for (const auto& entry : snapshot) names.push_back(entry.first);
  return names;
}

}  // namespace testsupport
