#pragma once
// The libjpeg error manager of the module's decodes: an error leaves through
// longjmp to jump with its text in message, and a warning, which means
// corrupt data, is an error too.

#include <csetjmp>
// libjpeg's header needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>
// clang-format off
#include <jpeglib.h>
// clang-format on

namespace minihost {

struct JpegErrorExit {
  jpeg_error_mgr manager;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// Sets error up, with an empty message, and returns the manager to give libjpeg.
jpeg_error_mgr* UseJpegErrorExit(JpegErrorExit& error);

}  // namespace minihost
