/*
 * Reads files back and decodes JPEG and PNG bytes into a DecodedImage, then compares sample
 * arrays. A decoding failure is reported through the image's error string, not an exception, so
 * callers check it before trusting the pixels.
 */
#include "tests/support/Decode.h"

#include <spng.h>
#include <sys/stat.h>
#include <turbojpeg.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>

namespace testsupport {

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty vector, the same as an empty file.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool FileExists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a symbolic link counts as existing even when its target is
  // gone.
  return ::lstat(path.c_str(), &st) == 0;
}

DecodedImage DecodeJpeg(const std::vector<uint8_t>& file) {
  DecodedImage image;
  tjhandle handle = tjInitDecompress();
  int width = 0, height = 0, subsampling = 0, colourspace = 0;
  if (tjDecompressHeader3(handle, file.data(), static_cast<unsigned long>(file.size()), &width, &height,
                          &subsampling, &colourspace) != 0) {
    // The message is copied into the image before tjDestroy, since the handle owns the text.
    image.error = tjGetErrorStr2(handle);
    tjDestroy(handle);
    return image;
  }
  const bool grey = colourspace == TJCS_GRAY;
  image.width = width;
  image.height = height;
  image.channels = grey ? 1 : 3;
  image.pixels.resize(static_cast<size_t>(width) * height * image.channels);
  // Pitch 0 means tightly packed rows, matching the buffer size above. If this call fails, the
  // dimensions and buffer stay set beside the error.
  if (tjDecompress2(handle, file.data(), static_cast<unsigned long>(file.size()), image.pixels.data(), width,
                    0, height, grey ? TJPF_GRAY : TJPF_RGB, TJFLAG_ACCURATEDCT) != 0) {
    image.error = tjGetErrorStr2(handle);
  }
  tjDestroy(handle);
  return image;
}

DecodedImage DecodePng(const std::vector<uint8_t>& file) {
  DecodedImage image;
  spng_ctx* ctx = spng_ctx_new(0);
  spng_set_png_buffer(ctx, file.data(), file.size());
  spng_ihdr ihdr;
  int status = spng_get_ihdr(ctx, &ihdr);
  if (status == 0) {
    image.width = static_cast<int>(ihdr.width);
    image.height = static_cast<int>(ihdr.height);
    // Greyscale and palette files both fall through to 1 channel.
    image.channels = ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA   ? 2
                     : ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA ? 4
                     : ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR       ? 3
                                                                          : 1;
    size_t size = 0;
    status = spng_decoded_image_size(ctx, SPNG_FMT_PNG, &size);
    if (status == 0) {
      // The size comes from libspng, so the buffer fits the file's own layout: 37 x 21 in 8-bit
      // RGB needs 2331 bytes.
      image.pixels.resize(size);
      status = spng_decode_image(ctx, image.pixels.data(), size, SPNG_FMT_PNG, 0);
    }
  }
  if (status != 0) image.error = spng_strerror(status);
  spng_ctx_free(ctx);
  return image;
}

double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  // Mismatched or empty input scores 0 dB, the worst result, so a threshold check fails.
  if (a.size() != b.size() || a.empty()) return 0.0;
  double sum = 0.0;
  for (size_t i = 0; i < a.size(); ++i) {
    const double d = static_cast<double>(a[i]) - b[i];
    sum += d * d;
  }
  if (sum == 0.0) return std::numeric_limits<double>::infinity();
  // This is 255 squared over the mean squared error. If every sample is off by 5, 65025 / 25 =
  // 2601, or about 34.15 dB.
  return 10.0 * std::log10(255.0 * 255.0 * static_cast<double>(a.size()) / sum);
}

}  // namespace testsupport
