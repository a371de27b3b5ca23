/*
 * Reads a file through POSIX calls in chunks of at most 64 KiB, until end of file or one byte past
 * the limit, and words limits for messages.
 */
#include "minihost/base/BoundedText.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace minihost {

BoundedRead ReadBoundedText(const std::string& path, size_t limit, std::string& text) {
  text.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return BoundedRead::Failed;
  const size_t chunk = 64 << 10;
  for (;;) {
    const size_t had = text.size();
    // The extra byte tells a full file from an oversized one: with limit 100 and 100 bytes held,
    // it still asks for 1.
    const size_t want = std::min(chunk, limit + 1 - had);
    text.resize(had + want);
    const ssize_t got = ::read(fd, &text[had], want);
    if (got < 0 && errno == EINTR) {
      text.resize(had);
      continue;
    }
    if (got < 0) {
      // close may change errno, so the error of read is kept for the caller.
      const int error = errno;
      ::close(fd);
      text.clear();
      errno = error;
      return BoundedRead::Failed;
    }
    text.resize(had + static_cast<size_t>(got));
    if (text.size() > limit) {
      ::close(fd);
      text.clear();
      text.shrink_to_fit();
      return BoundedRead::TooLarge;
    }
    if (got == 0) break;
  }
  ::close(fd);
  return BoundedRead::Read;
}

std::string LimitText(size_t limit) {
  if (limit >= (size_t{1} << 20) && limit % (size_t{1} << 20) == 0)
    return std::to_string(limit >> 20) + " MiB";
  // 1536 is no multiple of 1024, so it prints as "1536 bytes".
  if (limit >= (size_t{1} << 10) && limit % (size_t{1} << 10) == 0)
    return std::to_string(limit >> 10) + " KiB";
  return std::to_string(limit) + " bytes";
}

}  // namespace minihost
