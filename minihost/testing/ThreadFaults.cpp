// Thread starts that fail, for tests: preloaded into a process (LD_PRELOAD),
// this library lets at most EXPORTFORMATS_THREAD_LIMIT (environment) threads
// started by pthread_create run at once, and fails a start beyond that with
// EAGAIN, as a process limit (ulimit -u) does. Without the variable every
// start goes through.

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace {

typedef int (*CreateFunction)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

std::atomic<long> running{0};

long Limit() {
  static const long limit = [] {
    const char* text = std::getenv("EXPORTFORMATS_THREAD_LIMIT");
    return text != nullptr ? std::strtol(text, nullptr, 10) : -1;
  }();
  return limit;
}

struct Start {
  void* (*function)(void*);
  void* argument;
};

// Runs the thread's function and counts the thread out when it returns.
void* Counted(void* start) {
  const Start run = *static_cast<Start*>(start);
  std::free(start);
  void* result = run.function(run.argument);
  running.fetch_sub(1);
  return result;
}

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*function)(void*),
                              void* argument) {
  static const CreateFunction next = reinterpret_cast<CreateFunction>(dlsym(RTLD_NEXT, "pthread_create"));
  if (Limit() < 0) return next(thread, attributes, function, argument);
  if (running.fetch_add(1) >= Limit()) {
    running.fetch_sub(1);
    return EAGAIN;
  }
  Start* start = static_cast<Start*>(std::malloc(sizeof(Start)));
  if (start == nullptr) {
    running.fetch_sub(1);
    return EAGAIN;
  }
  *start = Start{function, argument};
  const int status = next(thread, attributes, &Counted, start);
  if (status != 0) {
    std::free(start);
    running.fetch_sub(1);
  }
  return status;
}
