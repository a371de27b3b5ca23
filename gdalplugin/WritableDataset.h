#pragma once
// The dataset that the drivers' Create gives: a writable raster held in a
// working GeoTIFF beside the output (compressed: about a fifth of the raw
// pixels of a photograph), saved through the module when it is closed.

#include <gdal_proxy.h>

#include <memory>
#include <string>
#include <vector>

#include "Formats.h"
#include "WorkingFile.h"

class WritableDataset : public GDALProxyDataset {
 public:
  // Null, after CPLError, when the working file cannot be made.
  static GDALDataset* Create(const OutputFormat& format, const char* output, int width, int height, int bands,
                             GDALDataType type, CSLConstList options);
  // Saves what was written as the output, then removes the working file. A
  // failed save is reported through CPLError and leaves the older files as they were.
  ~WritableDataset() override;

  GDALDriver* GetDriver() override { return poDriver; }
  // The output and those of its side files that are on disk now.
  char** GetFileList() override;
  CPLErr CreateMaskBand(int flags) override;
  // Pixels written and read, and the flush, name the output in GDAL's messages.
  CPLErr IRasterIO(GDALRWFlag flag, int x, int y, int width, int height, void* data, int bufferWidth,
                   int bufferHeight, GDALDataType type, int bandCount, int* bands, GSpacing pixelSpace,
                   GSpacing lineSpace, GSpacing bandSpace, GDALRasterIOExtraArg* extra) override;
  void FlushCache(bool atClosing) override;
  // Overviews asked for now are built as <output>.ovr once the output is
  // saved (GDAL's external overviews of a JPEG or PNG), with the same levels
  // and resampling; a failure to build them is a CPLError at close.
  CPLErr IBuildOverviews(const char* resampling, int levelCount, const int* levels, int bandCount,
                         const int* bands, GDALProgressFunc progress, void* progressData,
                         CSLConstList options) override;

 protected:
  GDALDataset* RefUnderlyingDataset() const override { return working_; }
  void UnrefUnderlyingDataset(GDALDataset*) const override {}

 private:
  WritableDataset(const OutputFormat& format, std::unique_ptr<WorkingFile> file, GDALDataset* working,
                  CSLConstList options);
  void BuildSavedOverviews();

  const OutputFormat& format_;
  std::unique_ptr<WorkingFile> file_;
  GDALDataset* working_;
  CPLStringList options_;
  std::string overviewResampling_;
  std::vector<int> overviewLevels_;
};
