#include "minihost/rasters/ReadFailure.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <new>

#include "host/TerrException.h"
#include "minihost/base/Utf8.h"

namespace minihost {

namespace {

thread_local std::wstring readFailure;

}  // namespace

void RememberReadFailure(const std::function<void()>& read) {
  try {
    read();
  } catch (const std::bad_alloc&) {
    readFailure = FromUtf8(std::strerror(ENOMEM));
    TerrException error("ReadFailure", "minihost::RememberReadFailure");
    error.Throw(__LINE__, readFailure.c_str());
  } catch (const std::exception& failure) {
    readFailure = FromUtf8(failure.what());
    throw;
  }
}

std::wstring TakeReadFailure() {
  std::wstring reason;
  reason.swap(readFailure);
  return reason;
}

}  // namespace minihost
