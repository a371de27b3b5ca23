/*
 * Maps each JpegStatus to a fixed English string; these are literals, so callers may keep the
 * pointer and must not free it.
 */
#include "jpeg/JpegCodes.h"

const char* JpegStatusMessage(JpegStatus status) {
  switch (status) {
    case JpegStatus::Ok:
      return "success";
    case JpegStatus::NoConversion:
      return "no colour conversion from the source colour to the JPEG colour";
    case JpegStatus::IppError:
      return "the JPEG encoder's transform or coder failed";
    case JpegStatus::BadParameter:
      return "the JPEG encoder does not support this image or configuration";
    case JpegStatus::BufferOverrun:
      return "the JPEG bit stream ran past its buffer";
    case JpegStatus::ShortWrite:
      return "the output file took fewer bytes than were written to it";
    case JpegStatus::OutOfMemory:
      return "out of memory";
  }
  // Reached only by a value outside the enumerators; with no default label above, compilers can
  // warn when a new status lacks a case.
  return "unknown JPEG encoder status";
}
