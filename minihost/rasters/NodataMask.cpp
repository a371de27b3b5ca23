#include "minihost/rasters/NodataMask.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

namespace minihost {

namespace {

template <class T>
void MarkMatching(const unsigned char* samples, size_t count, double nodata, unsigned char* matching) {
  if (std::is_integral<T>::value) {
    // An integer sample equals nodata only when nodata is that integer; the
    // comparison in T then vectorises.
    if (!(nodata >= static_cast<double>(std::numeric_limits<T>::lowest()) &&
          nodata <= static_cast<double>(std::numeric_limits<T>::max()) && nodata == std::floor(nodata))) {
      std::memset(matching, 0, count);
      return;
    }
    const T target = static_cast<T>(nodata);
    for (size_t i = 0; i < count; ++i) {
      T value;
      std::memcpy(&value, samples + i * sizeof(T), sizeof(T));
      matching[i] = static_cast<unsigned char>(matching[i] & (value == target ? 1 : 0));
    }
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    T value;
    std::memcpy(&value, samples + i * sizeof(T), sizeof(T));
    const double v = static_cast<double>(value);
    if (!(v == nodata || (std::isnan(v) && std::isnan(nodata)))) matching[i] = 0;
  }
}

// Clears matching[i] where sample i of samples (as type) differs from nodata.
void MarkMatching(const unsigned char* samples, GDALDataType type, size_t count, double nodata,
                  unsigned char* matching) {
  switch (type) {
    case GDT_Byte:
      return MarkMatching<uint8_t>(samples, count, nodata, matching);
    case GDT_UInt16:
      return MarkMatching<uint16_t>(samples, count, nodata, matching);
    case GDT_Int16:
      return MarkMatching<int16_t>(samples, count, nodata, matching);
    case GDT_UInt32:
      return MarkMatching<uint32_t>(samples, count, nodata, matching);
    case GDT_Int32:
      return MarkMatching<int32_t>(samples, count, nodata, matching);
    case GDT_Float32:
      return MarkMatching<float>(samples, count, nodata, matching);
    default:
      return MarkMatching<double>(samples, count, nodata, matching);
  }
}

}  // namespace

int NodataMask::AlphaBandOf(GDALDataset& dataset) {
  const int count = dataset.GetRasterCount();
  if (count != 2 && count != 4) return 0;
  return dataset.GetRasterBand(count)->GetColorInterpretation() == GCI_AlphaBand ? count : 0;
}

NodataMask::NodataMask(GDALDataset& dataset, const std::vector<int>& bands)
    : dataset_(dataset), bands_(bands), alphaBand_(AlphaBandOf(dataset)), rule_(Rule::MaskBand) {
  // GDAL puts nodata before an alpha band; the alpha band, which holds the validity, comes first here.
  if (alphaBand_ != 0) {
    rule_ = Rule::AlphaBand;
    return;
  }
  const int flags = dataset_.GetRasterBand(1)->GetMaskFlags();
  if ((flags & GMF_ALL_VALID) != 0) {
    rule_ = Rule::AllValid;
    return;
  }
  // A mask band (flags without GMF_NODATA) takes precedence; NODATA_VALUES
  // (GMF_PER_DATASET) is already a mask over every band.
  if ((flags & GMF_NODATA) == 0 || (flags & GMF_PER_DATASET) != 0) return;
  for (int number : bands_) {
    int has = FALSE;
    const double value = dataset_.GetRasterBand(number)->GetNoDataValue(&has);
    if (!has) {
      nodata_.clear();
      return;
    }
    nodata_.push_back(value);
  }
  if (bands_.size() > 1) rule_ = Rule::EveryBandNodata;
}

void NodataMask::Fill(const std::vector<unsigned char*>& buffers, GDALDataType type, size_t count,
                      unsigned char* mask, const AreaReader& read) const {
  if (rule_ == Rule::AllValid) {
    std::memset(mask, 255, count);
    return;
  }
  if (rule_ == Rule::AlphaBand) {
    read(*dataset_.GetRasterBand(alphaBand_), GDT_Byte, mask);
    return;
  }
  if (rule_ == Rule::MaskBand) {
    read(*dataset_.GetRasterBand(1)->GetMaskBand(), GDT_Byte, mask);
    return;
  }
  // mask starts as "every band matched so far" and ends as validity.
  std::memset(mask, 1, count);
  std::vector<unsigned char> native;
  for (size_t i = 0; i < bands_.size(); ++i) {
    GDALRasterBand& band = *dataset_.GetRasterBand(bands_[i]);
    const GDALDataType bandType = band.GetRasterDataType();
    if (bandType == type) {
      MarkMatching(buffers[i], type, count, nodata_[i], mask);
    } else {
      // Samples converted to another type could meet the nodata value by rounding or clamping.
      native.resize(count * sizeof(double));
      read(band, GDT_Float64, native.data());
      MarkMatching(native.data(), GDT_Float64, count, nodata_[i], mask);
    }
  }
  for (size_t i = 0; i < count; ++i) mask[i] = mask[i] ? 0 : 255;
}

}  // namespace minihost
