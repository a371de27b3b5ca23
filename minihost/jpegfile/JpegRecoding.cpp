#include "minihost/jpegfile/JpegRecoding.h"

#include <algorithm>
#include <cerrno>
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
#include "host/TfioFile.h"
#include "minihost/base/Utf8.h"
#include "minihost/files/SaveSet.h"
#include "minihost/files/SaveTransaction.h"
#include "minihost/files/WriteTap.h"
#include "minihost/jpegfile/JpegErrorExit.h"

namespace minihost {

namespace {

struct Recoded {
  unsigned char* bytes = nullptr;  // malloc'ed by libjpeg
  unsigned long size = 0;
  ~Recoded() { std::free(bytes); }
};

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
bool Transcode(const std::vector<unsigned char>& jpeg, JpegCoding coding, Recoded& out, JpegErrorExit& error,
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
  jpeg_finish_compress(&target);
  jpeg_finish_decompress(&source);
  jpeg_destroy_compress(&target);
  jpeg_destroy_decompress(&source);
  return true;
}

bool ReadWhole(const std::string& path, std::vector<unsigned char>& bytes) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  unsigned char buffer[1 << 16];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  const bool read = std::ferror(file) == 0;
  const int error = errno;
  std::fclose(file);
  errno = error;
  return read;
}

}  // namespace

void RecodeJpeg(const std::wstring& path, JpegCoding coding,
                const std::function<void(double done)>& progress) {
  if (coding == JpegCoding::AsWritten) return;
  TerrException error("JpegRecoding", "minihost::RecodeJpeg");
  const std::wstring what = L"Cannot rewrite the entropy coding of " + path + L": ";
  if (tfio_FileIsRegular(path.c_str(), nullptr) == 0) {
    error.Throw(__LINE__, (what + L"it is not a regular file.").c_str());
  }
  std::vector<unsigned char> original;
  if (!ReadWhole(saveset::ReadPath(path), original)) {
    error.Throw(__LINE__, (what + FromUtf8(std::strerror(errno))).c_str());
  }
  Recoded recoded;
  JpegErrorExit jpegError;
  TranscodeProgress monitor{};
  monitor.report = &progress;
  monitor.error = &jpegError;
  if (!Transcode(original, coding, recoded, jpegError, progress ? &monitor : nullptr)) {
    if (monitor.raised) std::rethrow_exception(monitor.raised);
    error.Throw(__LINE__, (what + FromUtf8(jpegError.message)).c_str());
  }
  if (progress) progress(1.0);
  // Its pixels are those of the file it replaces, whose decode gave the statistics.
  const UntappedWrites untapped;
  tfio_File* file = tfio_fopen(path.c_str(), "wb");
  bool written = file != nullptr && tfio_fwrite(recoded.bytes, 1, recoded.size, file) == recoded.size;
  if (file != nullptr && tfio_fclose(file) != 0) written = false;
  if (!written) error.Throw(__LINE__, (L"Cannot write " + SaveFailureReason()).c_str());
}

}  // namespace minihost
