#include "jpeg/CJPEGEncoderQuantTable.h"

#include <cstring>

#include "jpeg/JpegCodes.h"

namespace {

// For q from 1 to 100 (more counts as 100) s = 5000 / q below 50, else
// 200 - 2q; each entry becomes (e * s + 50) / 100, at least 1 and at most 255.
// A negative q gives a negative s and so all ones.
void ScaleByQuality(uint8_t entries[64], int quality) {
  const int q = quality > 100 ? 100 : quality;
  const int scale = q < 50 ? 5000 / q : 200 - 2 * q;
  for (int i = 0; i < 64; ++i) {
    int value = (entries[i] * scale + 50) / 100;
    if (value < 1) value = 1;
    if (value > 255) value = 255;
    entries[i] = static_cast<uint8_t>(value);
  }
}

}  // namespace

CJPEGEncoderQuantTable::CJPEGEncoderQuantTable() : forward(&forwardStorage), raw(rawStorage) {
  std::memset(rawStorage, 0, sizeof(rawStorage));
  std::memset(&forwardStorage, 0, sizeof(forwardStorage));
}

CJPEGEncoderQuantTable::~CJPEGEncoderQuantTable() = default;

JpegStatus CJPEGEncoderQuantTable::InitFromBase(int tableId, const uint8_t base[64], int quality) {
  id = tableId;
  entryPrecision = 0;
  std::memcpy(raw, base, 64);
  if (quality != 0) ScaleByQuality(raw, quality);
  jpegk::BuildForwardQuantTable(raw, &forwardStorage);
  ready = 1;
  return JpegStatus::Ok;
}
