#pragma once
// What a directory holds, to prove that a failed save left it byte-identical.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

// Every entry of a directory, hidden ones too, by name: a regular file's
// bytes; "<link:TARGET>" for a symbolic link (never followed), "<dir>" for a
// directory, "<other>" for anything else (a FIFO, a device).
typedef std::map<std::string, std::vector<uint8_t>> Snapshot;

Snapshot TakeSnapshot(const std::string& directory);

// The snapshot's names, sorted.
std::vector<std::string> Names(const Snapshot& snapshot);

}  // namespace testsupport
