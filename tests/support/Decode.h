#pragma once
// Decoders of the files we write, from libraries nobody here wrote.

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct DecodedImage {
  int width = 0;
  int height = 0;
  int channels = 0;             // samples per pixel
  std::vector<uint8_t> pixels;  // interleaved rows
  std::string error;            // empty when decoding worked
};

std::vector<uint8_t> ReadFileBytes(const std::string& path);
bool FileExists(const std::string& path);

// JPEG through libjpeg-turbo: grey files as 1 channel, colour files as RGB.
DecodedImage DecodeJpeg(const std::vector<uint8_t>& file);
// PNG through libspng, in the file's own channel layout (8-bit).
DecodedImage DecodePng(const std::vector<uint8_t>& file);

// Peak signal-to-noise ratio of two equally sized sample arrays, in dB.
double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

}  // namespace testsupport
