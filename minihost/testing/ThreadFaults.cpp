// Thread starts that fail, for tests: preloaded into a process (LD_PRELOAD),
// this library lets the first EXPORTFORMATS_THREAD_STARTS (environment)
// pthread_create calls through and fails every later one with EAGAIN, as a
// process limit (ulimit -u) or an exhausted address space does. Without the
// variable every start goes through.

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace {

typedef int (*CreateFunction)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

long StartsAllowed() {
  const char* text = std::getenv("EXPORTFORMATS_THREAD_STARTS");
  return text != nullptr ? std::strtol(text, nullptr, 10) : -1;
}

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                              void* argument) {
  static const CreateFunction next = reinterpret_cast<CreateFunction>(dlsym(RTLD_NEXT, "pthread_create"));
  static std::atomic<long> left{StartsAllowed()};
  if (left.load() >= 0 && left.fetch_sub(1) <= 0) return EAGAIN;
  return next(thread, attributes, start, argument);
}
