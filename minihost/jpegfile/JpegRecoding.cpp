#include "minihost/jpegfile/JpegRecoding.h"

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
bool Transcode(const std::vector<unsigned char>& jpeg, JpegCoding coding,
               const std::vector<JpegSegment>& segments, Recoded& out, JpegErrorExit& error) {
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

void RecodeJpeg(const std::wstring& path, JpegCoding coding, const std::vector<JpegSegment>& segments) {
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
  if (!Transcode(original, coding, segments, recoded, jpegError)) {
    TerrException("JpegRecoding", "minihost::RecodeJpeg")
        .Throw(__LINE__, (what + FromUtf8(jpegError.message)).c_str());
  }
  ReplacePendingFile(path, recoded.bytes, recoded.size);
}

}  // namespace minihost
