/*
 * Gives formats that are saved in one go a dataset whose pixels can be written in any order.
 * Create checks the options and output, then makes a working GeoTIFF; the dataset and its bands
 * forward reads, writes and masks to it. The output is made only in the destructor, which closes
 * the working file, reopens it read-only and passes it to SaveDataset. Overview requests are just
 * recorded until then and built on the saved file. Pixel access and flushes run under
 * WorkingFileMessages, so GDAL's errors name the output.
 */
#include "WritableDataset.h"

#include <cpl_string.h>
#include <cpl_vsi.h>

#include <cstring>

#include "DatasetSave.h"
#include "OutputCheck.h"
#include "Process.h"
#include "WorkingFileMessages.h"
#include "host/TerrException.h"

namespace {

// A band of the working GeoTIFF, seen as a band of the writable dataset.
class WritableBand : public GDALProxyRasterBand {
 public:
  // The block size must equal the working band's, because block indices are forwarded unchanged.
  // The band borrows both working and file, which belong to the dataset.
  WritableBand(GDALDataset* dataset, int number, GDALRasterBand* working, const WorkingFile& file)
      : working_(working), file_(file) {
    poDS = dataset;
    nBand = number;
    nRasterXSize = working->GetXSize();
    nRasterYSize = working->GetYSize();
    eDataType = working->GetRasterDataType();
    working->GetBlockSize(&nBlockXSize, &nBlockYSize);
  }
  CPLErr CreateMaskBand(int flags) override;
  // A band's description is its name in the saved file's .aux.xml.
  void SetDescription(const char* description) override { working_->SetDescription(description); }
  const char* GetDescription() const override { return working_->GetDescription(); }

  // What GDAL says of the working file while pixels are written or read
  // names the output's working file.
  CPLErr IReadBlock(int x, int y, void* data) override {
    // The guard covers this one call: messages raised inside it are held and come out, reworded,
    // on return.
    const WorkingFileMessages messages(file_.Path(), poDS->GetDescription());
    return GDALProxyRasterBand::IReadBlock(x, y, data);
  }
  CPLErr IWriteBlock(int x, int y, void* data) override {
    const WorkingFileMessages messages(file_.Path(), poDS->GetDescription());
    return GDALProxyRasterBand::IWriteBlock(x, y, data);
  }
  CPLErr IRasterIO(GDALRWFlag flag, int x, int y, int width, int height, void* data, int bufferWidth,
                   int bufferHeight, GDALDataType type, GSpacing pixelSpace, GSpacing lineSpace,
                   GDALRasterIOExtraArg* extra) override {
    const WorkingFileMessages messages(file_.Path(), poDS->GetDescription());
    return GDALProxyRasterBand::IRasterIO(flag, x, y, width, height, data, bufferWidth, bufferHeight, type,
                                          pixelSpace, lineSpace, extra);
  }
  CPLErr FlushCache(bool atClosing) override {
    const WorkingFileMessages messages(file_.Path(), poDS->GetDescription());
    return GDALProxyRasterBand::FlushCache(atClosing);
  }

 protected:
  GDALRasterBand* RefUnderlyingRasterBand() const override { return working_; }
  // The working band is borrowed without a reference count, so there is nothing to release.
  void UnrefUnderlyingRasterBand(GDALRasterBand*) const override {}

 private:
  GDALRasterBand* working_;
  const WorkingFile& file_;
};

// The working GeoTIFF keeps a mask inside itself, so that it leaves no .msk
// of its own beside the output.
class InternalMasks {
 public:
  // The earlier value is copied before it is overwritten, and hadPrevious_ tells an option that
  // was unset from one set to an empty string. The destructor passes null for the former, which
  // unsets the option again.
  InternalMasks() {
    const char* previous = CPLGetThreadLocalConfigOption(kOption, nullptr);
    hadPrevious_ = previous != nullptr;
    if (hadPrevious_) previous_ = previous;
    CPLSetThreadLocalConfigOption(kOption, "YES");
  }
  InternalMasks(const InternalMasks&) = delete;
  InternalMasks& operator=(const InternalMasks&) = delete;
  ~InternalMasks() { CPLSetThreadLocalConfigOption(kOption, hadPrevious_ ? previous_.c_str() : nullptr); }

 private:
  static constexpr const char* kOption = "GDAL_TIFF_INTERNAL_MASK";
  bool hadPrevious_;
  std::string previous_;
};

// The working GeoTIFF's creation options: tiles compressed losslessly with the
// fastest codec GTiff has (ZSTD at level 1, else DEFLATE at level 1) after a
// horizontal predictor, on every core. A photograph takes about a fifth of
// its raw size, and any order of writes stays within the tiles' cache.
CPLStringList WorkingFileOptions(GDALDriver& gtiff) {
  const char* list = gtiff.GetMetadataItem(GDAL_DMD_CREATIONOPTIONLIST);
  // GTiff lists its available codecs in this XML, so a text search is enough; with no list the
  // choice is DEFLATE, whose level option is ZLEVEL instead of ZSTD_LEVEL.
  const bool zstd = list != nullptr && std::strstr(list, "ZSTD") != nullptr;
  CPLStringList options;
  // The compressed size is unknown beforehand, so BigTIFF is used when the file might outgrow
  // classic TIFF's 4 GB.
  options.SetNameValue("BIGTIFF", "IF_SAFER");
  options.SetNameValue("TILED", "YES");
  options.SetNameValue("COMPRESS", zstd ? "ZSTD" : "DEFLATE");
  options.SetNameValue(zstd ? "ZSTD_LEVEL" : "ZLEVEL", "1");
  options.SetNameValue("PREDICTOR", "2");
  options.SetNameValue("NUM_THREADS", "ALL_CPUS");
  return options;
}

CPLErr WritableBand::CreateMaskBand(int flags) {
  InternalMasks internal;
  return working_->CreateMaskBand(flags);
}

}  // namespace

GDALDataset* WritableDataset::Create(const OutputFormat& format, const char* output, int width, int height,
                                     int bands, GDALDataType type, CSLConstList options) {
  GDALDriver* gtiff = GetGDALDriverManager()->GetDriverByName("GTiff");
  if (gtiff == nullptr) {
    CPLError(CE_Failure, CPLE_NotSupported, "Export%s needs GDAL's GTiff driver for Create.", format.name);
    return nullptr;
  }
  // The options and the output are checked now; their warnings come with the save.
  SavePlan plan;
  // The order matters: CheckCreate reads the plan that PlanDatasetSave fills. Each reports its own
  // reason through CPLError, so nothing is added here.
  if (!PlanDatasetSave(format, output, options, false, plan) || !CheckCreate(plan, bands, type))
    return nullptr;
  PrepareLibraryForSaves();  // the working file is removed on a signal too
  std::unique_ptr<WorkingFile> file;
  // GDAL expects a null return and a CPLError, so the exception is translated here instead of
  // passing through its driver call.
  try {
    file.reset(new WorkingFile(output, {".aux.xml", ".msk", ".msk.aux.xml"}));
  } catch (const std::exception& error) {
    CPLError(CE_Failure, CPLE_FileIO, "%s", error.what());
    return nullptr;
  }
  CPLStringList tiffOptions = WorkingFileOptions(*gtiff);
  // The last of 2 or 4 bands is alpha, which the save takes as the mask.
  if (bands == 2 || bands == 4) tiffOptions.SetNameValue("ALPHA", "YES");
  GDALDataset* working = gtiff->Create(file->Path().c_str(), width, height, bands, type, tiffOptions.List());
  if (working == nullptr) return nullptr;
  // The description is not set here: GDALDriver::Create gives the returned dataset the output's
  // name, which the messages, the file list and the final save rely on.
  return new WritableDataset(format, std::move(file), working, options);
}

// The options are duplicated because they are needed again in the destructor, long after the
// caller may have freed its list.
WritableDataset::WritableDataset(const OutputFormat& format, std::unique_ptr<WorkingFile> file,
                                 GDALDataset* working, CSLConstList options)
    : format_(format),
      file_(std::move(file)),
      working_(working),
      options_(CSLDuplicate(const_cast<char**>(options))) {
  // Size and access are set before the bands are attached, because SetBand copies them into each
  // band. The bands take *file_, since the file parameter is null after the move.
  nRasterXSize = working->GetRasterXSize();
  nRasterYSize = working->GetRasterYSize();
  eAccess = GA_Update;
  for (int band = 1; band <= working->GetRasterCount(); ++band)
    SetBand(band, new WritableBand(this, band, working->GetRasterBand(band), *file_));
}

CPLErr WritableDataset::CreateMaskBand(int flags) {
  InternalMasks internal;
  return working_->CreateMaskBand(flags);
}

char** WritableDataset::GetFileList() {
  CPLStringList files;
  for (const std::string& name : OutputSetNames(GetDescription())) {
    VSIStatBufL stat;
    // The first name is listed even before it exists, as the output is written only at closing;
    // the others are listed only when found on disk.
    if (files.empty() || VSIStatL(name.c_str(), &stat) == 0) files.AddString(name.c_str());
  }
  // Ownership of the list passes to the caller, who frees it with CSLDestroy.
  return files.StealList();
}

// Opening the saved file read-only makes GDAL put the overviews in an external .ovr file. A band
// count of 0 means every band. A failure is reported but leaves the saved output in place.
void WritableDataset::BuildSavedOverviews() {
  const char* const readers[] = {format_.name, nullptr};
  GDALDataset* saved = GDALDataset::Open(GetDescription(), GDAL_OF_RASTER | GDAL_OF_READONLY, readers);
  const bool built =
      saved != nullptr &&
      saved->BuildOverviews(overviewResampling_.c_str(), static_cast<int>(overviewLevels_.size()),
                            overviewLevels_.data(), 0, nullptr, nullptr, nullptr) == CE_None;
  if (saved != nullptr) GDALClose(GDALDataset::ToHandle(saved));
  if (!built)
    CPLError(CE_Failure, CPLE_FileIO, "Cannot build the overviews of %s as %s.ovr", GetDescription(),
             GetDescription());
}

CPLErr WritableDataset::IBuildOverviews(const char* resampling, int levelCount, const int* levels, int,
                                        const int*, GDALProgressFunc progress, void* progressData,
                                        CSLConstList) {
  // Only the latest request counts: levels 2 and 4 followed by a call with 8 build just 8, and an
  // empty list cancels the earlier ones. The levels are copied because the caller's array need not
  // live until closing.
  overviewResampling_ = resampling != nullptr ? resampling : "NEAREST";
  overviewLevels_.assign(levels, levels + levelCount);
  if (progress != nullptr) progress(1.0, nullptr, progressData);
  return CE_None;
}

CPLErr WritableDataset::IRasterIO(GDALRWFlag flag, int x, int y, int width, int height, void* data,
                                  int bufferWidth, int bufferHeight, GDALDataType type, int bandCount,
                                  int* bands, GSpacing pixelSpace, GSpacing lineSpace, GSpacing bandSpace,
                                  GDALRasterIOExtraArg* extra) {
  // Guards may nest: a band call made inside this one replays its messages into this guard, which
  // passes them on when it ends.
  const WorkingFileMessages messages(file_->Path(), GetDescription());
  return GDALProxyDataset::IRasterIO(flag, x, y, width, height, data, bufferWidth, bufferHeight, type,
                                     bandCount, bands, pixelSpace, lineSpace, bandSpace, extra);
}

void WritableDataset::FlushCache(bool atClosing) {
  const WorkingFileMessages messages(file_->Path(), GetDescription());
  GDALProxyDataset::FlushCache(atClosing);
}

// A destructor cannot return a failure, so callers learn of a failed save only through CPLError.
WritableDataset::~WritableDataset() {
  GDALDataset* written = nullptr;
  {
    // The guard's scope ends before the save, so the save's own messages reach the program
    // directly.
    const WorkingFileMessages messages(file_->Path(), GetDescription());
    working_->FlushCache(true);
    // Closing completes the TIFF on disk; reopening it earlier could miss tiles or directory
    // entries still in memory.
    GDALClose(GDALDataset::ToHandle(working_));
    working_ = nullptr;
    written = GDALDataset::Open(file_->Path().c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY);
  }
  if (written == nullptr) {
    CPLError(CE_Failure, CPLE_FileIO, "Cannot read back the raster written for %s.", GetDescription());
  } else {
    const bool saved = SaveDataset(format_, *written, GetDescription(), options_.List(), nullptr, nullptr);
    // The reopened dataset is closed here, before file_ is destroyed with the other members after
    // this body.
    GDALClose(GDALDataset::ToHandle(written));
    if (saved && !overviewLevels_.empty()) BuildSavedOverviews();
  }
}
