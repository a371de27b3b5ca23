#include "minihost/jpegfile/JpegRecoding.h"

#include <cerrno>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// The transcode in the one frame that setjmp guards; it holds no object with a
// destructor. False with error->message.
bool Transcode(const std::vector<unsigned char>& jpeg, JpegCoding coding, Recoded& out,
               JpegErrorExit& error) {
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

void RecodeJpeg(const std::wstring& path, JpegCoding coding) {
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
  if (!Transcode(original, coding, recoded, jpegError)) {
    error.Throw(__LINE__, (what + FromUtf8(jpegError.message)).c_str());
  }
  // Its pixels are those of the file it replaces, whose decode gave the statistics.
  const UntappedWrites untapped;
  tfio_File* file = tfio_fopen(path.c_str(), "wb");
  bool written = file != nullptr && tfio_fwrite(recoded.bytes, 1, recoded.size, file) == recoded.size;
  if (file != nullptr && tfio_fclose(file) != 0) written = false;
  if (!written) error.Throw(__LINE__, (L"Cannot write " + SaveFailureReason()).c_str());
}

}  // namespace minihost
