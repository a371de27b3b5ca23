#include "minihost/jpegfile/JpegRecoding.h"

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <vector>

// After <cstddef> and <cstdio>: libjpeg's header needs size_t and FILE.
#include <jpeglib.h>

#include "host/TerrException.h"
#include "minihost/base/Utf8.h"
#include "minihost/files/PendingFile.h"
#include "minihost/jpegfile/JpegErrorExit.h"

namespace minihost {

namespace {

struct Recoded {
  unsigned char* bytes = nullptr;  // malloc'ed by libjpeg
  unsigned long size = 0;
  ~Recoded() { std::free(bytes); }
};

// The transcode in the one frame that setjmp guards; it holds no object with a
// destructor. False with error->message.
// The part of the rewrite that reading the coefficients takes; writing them
// (twice for optimised tables) takes the rest.
constexpr double kReadingShare = 0.3;

// libjpeg's progress monitor of a transcode, first member so that libjpeg's
// pointer to it is one to the whole. What the report raises is kept and the
// transcode left through the error's jump, so that no exception crosses libjpeg.
struct TranscodeProgress {
  jpeg_progress_mgr manager;
  const std::function<void(double)>* report;
  JpegErrorExit* error;
  std::exception_ptr raised;
};

void MonitorTranscode(j_common_ptr common) {
  auto* progress = reinterpret_cast<TranscodeProgress*>(common->progress);
  const jpeg_progress_mgr& pass = progress->manager;
  const double passes = pass.total_passes > 0 ? pass.total_passes : 1;
  const double passDone =
      pass.pass_limit > 0 ? static_cast<double>(pass.pass_counter) / static_cast<double>(pass.pass_limit) : 0;
  const double part = std::min((pass.completed_passes + passDone) / passes, 1.0);
  const double done =
      common->is_decompressor ? kReadingShare * part : kReadingShare + (1 - kReadingShare) * part;
  try {
    (*progress->report)(done);
  } catch (...) {
    progress->raised = std::current_exception();
  }
  if (progress->raised) {
    std::strcpy(progress->error->message, "stopped");
    std::longjmp(progress->error->jump, 1);
  }
}

// The transcode in the one frame that setjmp guards; it holds no object with a
// destructor. False with error->message.
bool Transcode(const std::vector<unsigned char>& jpeg, JpegCoding coding,
               const std::vector<JpegSegment>& segments, Recoded& out, JpegErrorExit& error,
               TranscodeProgress* progress) {
  jpeg_decompress_struct source;
  jpeg_compress_struct target;
  std::memset(&source, 0, sizeof source);
  std::memset(&target, 0, sizeof target);
  source.err = target.err = UseJpegErrorExit(error);
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&target);
    jpeg_destroy_decompress(&source);
    return false;
  }
  jpeg_create_decompress(&source);
  jpeg_create_compress(&target);
  // After the create calls, which clear all but the error manager.
  if (progress != nullptr) {
    progress->manager.progress_monitor = &MonitorTranscode;
    source.progress = target.progress = &progress->manager;
  }
  jpeg_mem_src(&source, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&source, TRUE);
  jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&source);
  // The frame, the quantisation tables and the JFIF density of the source.
  jpeg_copy_critical_parameters(&source, &target);
  target.optimize_coding = TRUE;
  if (coding == JpegCoding::Progressive) jpeg_simple_progression(&target);
  jpeg_mem_dest(&target, &out.bytes, &out.size);
  jpeg_write_coefficients(&target, coefficients);
  // After the JFIF APP0 segment that jpeg_write_coefficients wrote.
  for (const JpegSegment& segment : segments) {
    jpeg_write_marker(&target, segment.marker, reinterpret_cast<const JOCTET*>(segment.payload.data()),
                      static_cast<unsigned int>(segment.payload.size()));
  }
  jpeg_finish_compress(&target);
  jpeg_finish_decompress(&source);
  jpeg_destroy_compress(&target);
  jpeg_destroy_decompress(&source);
  return true;
}

}  // namespace

void RecodeJpeg(const std::wstring& path, JpegCoding coding, const std::vector<JpegSegment>& segments,
                const std::function<void(double done)>& progress) {
  if (coding == JpegCoding::AsWritten && segments.empty()) return;
  const std::wstring what = (coding == JpegCoding::AsWritten ? L"Cannot add metadata to "
                                                             : L"Cannot rewrite the entropy coding of ") +
                            path + L": ";
  const std::vector<unsigned char> original = ReadPendingFile(path, what);
  if (coding == JpegCoding::AsWritten) {
    const std::vector<unsigned char> extended = WithSegments(original, segments, what);
    ReplacePendingFile(path, extended.data(), extended.size());
    return;
  }
  Recoded recoded;
  JpegErrorExit jpegError;
  TranscodeProgress monitor{};
  monitor.report = &progress;
  monitor.error = &jpegError;
  if (!Transcode(original, coding, segments, recoded, jpegError, progress ? &monitor : nullptr)) {
    if (monitor.raised) std::rethrow_exception(monitor.raised);
    TerrException("JpegRecoding", "minihost::RecodeJpeg")
        .Throw(__LINE__, (what + FromUtf8(jpegError.message)).c_str());
  }
  if (progress) progress(1.0);
  ReplacePendingFile(path, recoded.bytes, recoded.size);
}

}  // namespace minihost
