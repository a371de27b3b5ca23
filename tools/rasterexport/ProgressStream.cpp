#include "ProgressStream.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

std::atomic<bool> lineOpen{false};
std::atomic<size_t> totalSaves{0};
std::atomic<size_t> startedSaves{0};
std::atomic<size_t> savedSaves{0};
std::atomic<size_t> failedSaves{0};

void WriteAll(int descriptor, const char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(descriptor, bytes, size);
    if (written <= 0) return;
    bytes += written;
    size -= static_cast<size_t>(written);
  }
}

ssize_t WriteProgress(void*, const char* bytes, size_t size) {
  WriteAll(STDOUT_FILENO, bytes, size);
  if (size > 0) lineOpen.store(bytes[size - 1] != '\n');
  return static_cast<ssize_t>(size);
}

// Appends text, then value in decimal, to line at end; snprintf is not async-signal-safe.
char* Append(char* end, const char* text, size_t value) {
  const size_t length = std::strlen(text);
  std::memcpy(end, text, length);
  end += length;
  char digits[24];
  size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (count > 0) *end++ = digits[--count];
  return end;
}

}  // namespace

FILE* ProgressStream() {
  static FILE* const stream = [] {
    cookie_io_functions_t functions = {nullptr, &WriteProgress, nullptr, nullptr};
    FILE* opened = ::fopencookie(nullptr, "w", functions);
    if (opened == nullptr) return stdout;
    std::setvbuf(opened, nullptr, _IONBF, 0);
    return opened;
  }();
  return stream;
}

bool ProgressRedraws() { return ::isatty(STDOUT_FILENO) != 0; }

void ExpectSaves(size_t total) { totalSaves.store(total); }

void SaveStarted() { ++startedSaves; }

void SaveEnded(bool saved) { ++(saved ? savedSaves : failedSaves); }

void SayInterrupted() {
  if (lineOpen.load()) WriteAll(STDOUT_FILENO, "\n", 1);
  const size_t saved = savedSaves.load(), failed = failedSaves.load();
  // Read after the ends, so that every save counted as ended counts as started.
  const size_t started = std::max(startedSaves.load(), saved + failed), total = totalSaves.load();
  char line[160];
  char* end = Append(line, "interrupted: ", saved);
  if (failed > 0) end = Append(end, " saved, ", failed);
  end = Append(end, failed > 0 ? " failed, " : " saved, ", started - saved - failed);
  end = Append(end, " discarded, ", total > started ? total - started : 0);
  const char tail[] = " not started\n";
  std::memcpy(end, tail, sizeof tail - 1);
  end += sizeof tail - 1;
  WriteAll(STDERR_FILENO, line, static_cast<size_t>(end - line));
}
