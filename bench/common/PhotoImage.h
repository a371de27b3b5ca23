#pragma once
// Deterministic photo-like test pictures for the JPEG benchmark: smooth
// gradients, hard-edged shapes, texture and sensor-like noise, at three levels
// of detail.

#include <cstdint>
#include <vector>

namespace benchcommon {

enum class Detail { Low, Medium, High };

const char* DetailName(Detail detail);

// Planar bands (one or three), width × height samples each, the same for the
// same arguments on every run.
struct PhotoImage {
  int width = 0;
  int height = 0;
  std::vector<std::vector<uint8_t>> bands;

  // The bands interleaved pixel by pixel (R, G, B, R, …), or the one band.
  std::vector<uint8_t> Interleaved() const;
};

PhotoImage MakePhotoImage(int width, int height, int bands, Detail detail);

// PSNR in dB of b against a over all samples (same size); 99 when equal.
double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

}  // namespace benchcommon
