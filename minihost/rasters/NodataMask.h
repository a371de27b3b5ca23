#pragma once
// Which pixels of a GDAL dataset are valid, by GDAL's conventions: an alpha or
// mask band decides where there is one; when every band has a nodata value,
// a pixel is invalid only where every band holds its own nodata value (as
// NODATA_VALUES and a PNG's tRNS do); otherwise band 1's mask band decides.

#include <gdal_priv.h>

#include <functional>
#include <vector>

namespace minihost {

class NodataMask {
 public:
  // Reads the samples of the area being filled from band, as type, into out.
  using AreaReader = std::function<void(GDALRasterBand& band, GDALDataType type, unsigned char* out)>;

  // The alpha band of dataset by GDAL's rule (band 2 of two, band 4 of four,
  // interpreted as alpha), 0 when it has none.
  static int AlphaBandOf(GDALDataset& dataset);

  // The rule for the given bands (GDAL band numbers) of dataset, the alpha band left out.
  NodataMask(GDALDataset& dataset, const std::vector<int>& bands);

  bool AllValid() const { return rule_ == Rule::AllValid; }

  // Fills mask (count bytes, 255 valid, 0 invalid) for the area whose samples
  // of each band are in buffers, as type; read gives what the buffers do not hold.
  void Fill(const std::vector<unsigned char*>& buffers, GDALDataType type, size_t count, unsigned char* mask,
            const AreaReader& read) const;

 private:
  enum class Rule { AllValid, AlphaBand, MaskBand, EveryBandNodata };

  GDALDataset& dataset_;
  std::vector<int> bands_;
  std::vector<double> nodata_;  // per band, for EveryBandNodata
  int alphaBand_;
  Rule rule_;
};

}  // namespace minihost
