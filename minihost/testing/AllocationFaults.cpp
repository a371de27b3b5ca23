// Allocations that fail, for tests: preloaded into a process (LD_PRELOAD),
// this library makes every malloc and realloc of more than
// EXPORTFORMATS_ALLOCATION_LIMIT (environment) bytes fail with ENOMEM, as an
// exhausted address space (ulimit -v) does for a large buffer. C++'s new
// takes its memory from malloc and so raises std::bad_alloc. Without the
// variable every allocation goes through.

#include <dlfcn.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>

namespace {

size_t Limit() {
  static const size_t limit = [] {
    const char* text = std::getenv("EXPORTFORMATS_ALLOCATION_LIMIT");
    return text != nullptr ? static_cast<size_t>(std::strtoull(text, nullptr, 10)) : ~size_t{0};
  }();
  return limit;
}

bool Refused(size_t size) {
  if (size <= Limit()) return false;
  errno = ENOMEM;
  return true;
}

}  // namespace

extern "C" void* malloc(size_t size) {
  static void* (*const next)(size_t) = reinterpret_cast<void* (*)(size_t)>(dlsym(RTLD_NEXT, "malloc"));
  return Refused(size) ? nullptr : next(size);
}

extern "C" void* realloc(void* memory, size_t size) {
  static void* (*const next)(void*, size_t) =
      reinterpret_cast<void* (*)(void*, size_t)>(dlsym(RTLD_NEXT, "realloc"));
  return Refused(size) ? nullptr : next(memory, size);
}
