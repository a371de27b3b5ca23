#pragma once
// Statistics of 8-bit samples computed the plain way, as an oracle: over the
// samples whose mask value is not 0 (GDAL's rule), one pass for the mean and
// one for the deviations.

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct PlainStatistics {
  double count = 0, minimum = 255, maximum = 0, mean = 0, stdDev = 0;
  double validPercent = 0;
};

PlainStatistics OverMask(const std::vector<uint8_t>& samples, const std::vector<uint8_t>& mask);

// GDAL's reading of a band of the file at path and of its mask band, the
// .aux.xml beside it ignored; false when GDAL cannot read them.
bool ReadBandWithMask(const std::string& path, int band, std::vector<uint8_t>& pixels,
                      std::vector<uint8_t>& mask, bool* allValid = nullptr);

}  // namespace testsupport
