/*
 * Draws synthetic photo-like rasters and measures how far two byte buffers differ. Randomness
 * comes only from hashing coordinates with a salt, so equal arguments give equal pixels on every
 * run. MakePhotoImage first places the shapes, then builds each pixel from gradient, broad noise,
 * shapes, fine texture and per-pixel noise, in that order; the detail level sets the strength of
 * the last three.
 */
#include "common/PhotoImage.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace benchcommon {
namespace {

// Unsigned arithmetic wraps by definition, which the mixing relies on. Different salts give
// unrelated patterns at the same coordinates.
uint32_t Hash(uint32_t x, uint32_t y, uint32_t salt) {
  uint32_t h = x * 0x9E3779B1u ^ y * 0x85EBCA77u ^ salt * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}

// Smooth noise in [0, 1): bilinear between hashed lattice points `cell` apart.
double ValueNoise(int x, int y, int cell, uint32_t salt) {
  const int cx = x / cell, cy = y / cell;
  const double fx = static_cast<double>(x % cell) / cell, fy = static_cast<double>(y % cell) / cell;
  // The shift leaves 24 bits, and dividing by 2^24 maps them into [0, 1).
  auto at = [&](int i, int j) { return (Hash(cx + i, cy + j, salt) >> 8) / 16777216.0; };
  // Smoothstep weights have zero slope at both ends, so no creases show at cell borders: a
  // fraction of 0.25 becomes 0.156.
  const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const double top = at(0, 0) + (at(1, 0) - at(0, 0)) * sx;
  const double bottom = at(0, 1) + (at(1, 1) - at(0, 1)) * sx;
  return top + (bottom - top) * sy;
}

struct DetailParameters {
  double texture;  // amplitude of the fine texture
  int textureCell;
  double noise;  // amplitude of the per-pixel noise
  int shapes;    // hard-edged discs and bars
};

DetailParameters ParametersOf(Detail detail) {
  switch (detail) {
    case Detail::Low:
      return {6.0, 24, 1.5, 6};
    case Detail::Medium:
      return {16.0, 10, 4.0, 24};
    default:
      return {34.0, 4, 10.0, 80};
  }
}

}  // namespace

const char* DetailName(Detail detail) {
  switch (detail) {
    case Detail::Low:
      return "low";
    case Detail::Medium:
      return "medium";
    default:
      return "high";
  }
}

// Sample b of pixel i lands at i * count + b: with 3 bands, band 1 of pixel 2 goes to index 7.
std::vector<uint8_t> PhotoImage::Interleaved() const {
  const size_t pixels = static_cast<size_t>(width) * height;
  const size_t count = bands.size();
  std::vector<uint8_t> out(pixels * count);
  for (size_t i = 0; i < pixels; ++i) {
    for (size_t b = 0; b < count; ++b) out[i * count + b] = bands[b][i];
  }
  return out;
}

PhotoImage MakePhotoImage(int width, int height, int bandCount, Detail detail) {
  const DetailParameters p = ParametersOf(detail);
  PhotoImage image;
  image.width = width;
  image.height = height;
  image.bands.assign(bandCount, std::vector<uint8_t>(static_cast<size_t>(width) * height));

  struct Shape {
    double cx, cy, radius;
    bool bar;
    double colour[3];
  };
  std::vector<Shape> shapes;
  for (int s = 0; s < p.shapes; ++s) {
    Shape shape;
    shape.cx = (Hash(s, 1, 7) % 10000) / 10000.0 * width;
    shape.cy = (Hash(s, 2, 7) % 10000) / 10000.0 * height;
    // Between 2 % and just under 14 % of the shorter side.
    shape.radius = (0.02 + (Hash(s, 3, 7) % 1000) / 1000.0 * 0.12) * std::min(width, height);
    shape.bar = Hash(s, 4, 7) % 3 == 0;
    for (int c = 0; c < 3; ++c) shape.colour[c] = Hash(s, 5 + c, 7) % 256;
    shapes.push_back(shape);
  }

  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double u = static_cast<double>(x) / width, v = static_cast<double>(y) / height;
      // Sky-to-ground gradient with a broad smooth variation.
      double base[3] = {60 + 120 * v, 90 + 80 * (1 - v) * u, 180 - 120 * v};
      // The minimum of 8 also keeps the cell from being 0 for widths under 6, as ValueNoise
      // divides by it. The result shifts all channels by up to 30 either way.
      const double broad = (ValueNoise(x, y, std::max(8, width / 6), 1) - 0.5) * 60;
      for (double& b : base) b += broad;
      // Shapes are blended in list order, so a later one covers an earlier one, with 30 % of what
      // lies below showing through.
      for (const Shape& shape : shapes) {
        const double dx = x - shape.cx, dy = y - shape.cy;
        const bool inside = shape.bar ? std::fabs(dx) < shape.radius && std::fabs(dy) < shape.radius / 4
                                      : dx * dx + dy * dy < shape.radius * shape.radius;
        if (inside) {
          for (int c = 0; c < 3; ++c) base[c] = 0.3 * base[c] + 0.7 * shape.colour[c];
        }
      }
      const double texture = (ValueNoise(x, y, p.textureCell, 2) - 0.5) * 2 * p.texture;
      const size_t index = static_cast<size_t>(y) * width + x;
      for (int b = 0; b < bandCount; ++b) {
        // A single band takes a weighted grey of the three channels. Otherwise band b reads
        // base[b], which has three entries, so bandCount must not exceed 3.
        double value = bandCount == 1 ? 0.3 * base[0] + 0.59 * base[1] + 0.11 * base[2] : base[b];
        const double noise = ((Hash(x, y, 11 + b) >> 8) / 16777216.0 - 0.5) * 2 * p.noise;
        value += texture + noise;
        // Clamping has to precede the cast, or 260 would wrap to 4.
        image.bands[b][index] = static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
      }
    }
  }
  return image;
}

// b must be at least as long as a. Identical buffers return 99 in place of a division by zero; an
// error of 1 in every sample gives about 48.1 dB.
double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const double d = static_cast<double>(a[i]) - b[i];
    sum += d * d;
  }
  if (sum == 0) return 99.0;
  return 10 * std::log10(255.0 * 255.0 * static_cast<double>(a.size()) / sum);
}

}  // namespace benchcommon
