#pragma once
// Outputs that are open descriptors of this process (/dev/stdout, /dev/fd/N,
// /proc/self/fd/N, GDAL's /vsistdout/), and the system directories /dev and
// /proc, in which a save never creates a file.

#include <cstdio>
#include <string>

namespace minihost {

enum class StreamOutputKind {
  File,        // an ordinary path (a device or FIFO there is still written straight into)
  Descriptor,  // one of this process's descriptors: written through it as a stream
  Refused,     // a name under /dev or /proc that is no device, FIFO or descriptor of ours
};

// What path names for writing. /dev/stdin, /dev/stdout and /dev/stderr, and
// /dev/fd/N, /proc/self/fd/N, /proc/<this process>/fd/N and
// /proc/thread-self/fd/N in any spelling whose directory resolves there, name
// descriptors (sets descriptor); so do /vsistdout/ and /vsistdout. /dev/shm,
// a file system for files, is an ordinary directory.
StreamOutputKind ClassifyStreamOutput(const std::string& path, int& descriptor);

// True when path names a descriptor of this process that is, or shares its
// open file with, standard output.
bool IsStandardOutputStream(const std::string& path);

// A stream that writes through a duplicate of descriptor: the bytes go where
// its offset and its O_APPEND flag put them, and the file is neither
// reopened, truncated, replaced nor renamed. Null with errno set (EBADF when
// the descriptor is not open for writing).
FILE* OpenDescriptorStream(int descriptor);

}  // namespace minihost
