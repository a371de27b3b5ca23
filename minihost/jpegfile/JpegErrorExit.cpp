/*
 * Turns libjpeg errors and warnings into a longjmp, so the caller must setjmp on jump before
 * libjpeg can fail.
 */
#include "minihost/jpegfile/JpegErrorExit.h"

namespace minihost {

namespace {

void FailWith(j_common_ptr info) {
  // The cast holds because manager is the first member of JpegErrorExit.
  JpegErrorExit* error = reinterpret_cast<JpegErrorExit*>(info->err);
  (*info->err->format_message)(info, error->message);
  std::longjmp(error->jump, 1);
}

void WarningFails(j_common_ptr info, int level) {
  if (level < 0) FailWith(info);
}

}  // namespace

jpeg_error_mgr* UseJpegErrorExit(JpegErrorExit& error) {
  jpeg_error_mgr* manager = jpeg_std_error(&error.manager);
  manager->error_exit = FailWith;
  manager->emit_message = WarningFails;
  error.message[0] = '\0';
  return manager;
}

}  // namespace minihost
