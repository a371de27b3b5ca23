/*
 * Tries a save on a one-pixel in-memory raster to learn whether the format refuses such bands and
 * type. The answer starts as saved and ends as a refusal only when Save returns one whose message
 * does not name the scratch directory.
 */
#include "BandLayout.h"

#include <gdal_priv.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "Process.h"

namespace {

struct DatasetCloser {
  void operator()(GDALDataset* dataset) const { GDALClose(GDALDataset::ToHandle(dataset)); }
};

// A fresh directory in the system's temporary directory; empty when none can be made.
std::string ScratchDirectory() {
  std::error_code error;
  const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
  if (error) return "";
  std::string pattern = (temporary / "exportformats-check-XXXXXX").string();
  // mkdtemp replaces the X's in pattern's own buffer, so pattern then holds the real path.
  return mkdtemp(pattern.data()) != nullptr ? pattern : "";
}

}  // namespace

SaveOutcome CheckBandLayout(const SavePlan& plan, int bands, GDALDataType type) {
  SaveOutcome outcome;
  outcome.saved = true;
  GDALDriver* memory = GetGDALDriverManager()->GetDriverByName("MEM");
  const std::string directory = ScratchDirectory();
  if (memory == nullptr || bands < 1 || directory.empty()) return outcome;
  std::unique_ptr<GDALDataset, DatasetCloser> pixel(memory->Create("", 1, 1, bands, type, nullptr));
  if (pixel) {
    if (bands == 2 || bands == 4) pixel->GetRasterBand(bands)->SetColorInterpretation(GCI_AlphaBand);
    const ScopedProgressMeters silent(SilentMeters());
    // source borrows the dataset, so it is declared after pixel and goes out of scope before it.
    boost::shared_ptr<tgrid::GriddedDataSource> source =
        BorrowSource(GDALDataset::ToHandle(pixel.get()), "the source");
    outcome = Save(plan, source, "the source", directory + "/pixel." + plan.format->extension, SaveInputs());
    // Warnings here would speak of the scratch pixel, not of the caller's raster.
    outcome.warnings.clear();
    // A failure of the scratch file itself decides nothing of the source.
    if (!outcome.saved && outcome.message.find(directory) != std::string::npos) {
      outcome = SaveOutcome();
      outcome.saved = true;
    }
  }
  std::error_code ignored;
  // A failed cleanup is reported in ignored instead of being thrown, so it leaves the answer as it
  // is.
  std::filesystem::remove_all(directory, ignored);
  return outcome;
}
