#include <cpl_conv.h>

#include <mutex>

#include "Process.h"
#include "minihost/base/PreferenceStore.h"
#include "minihost/base/WorkerThreads.h"
#include "minihost/files/SaveTransaction.h"
#include "minihost/jpegfile/DecodeThreads.h"
#include "minihost/jpegfile/JpegDecodeStatistics.h"
#include "minihost/rasters/GdalDataSource.h"

void ApplyProgramDefaults(bool statistics) {
  if (CPLGetConfigOption("GDAL_NUM_THREADS", nullptr) == nullptr) {
    minihost::SetGdalDecodeOnAllCores(true);
  }
  if (CPLGetConfigOption("GDAL_CACHEMAX", nullptr) == nullptr) minihost::CapGdalBlockCacheToStrips();
  // Uncompressed GeoTIFF strips are read straight into the strip buffers,
  // not through the block cache, whose global lock saves running at once
  // would otherwise contend for on every block.
  if (CPLGetConfigOption("GTIFF_DIRECT_IO", nullptr) == nullptr) CPLSetConfigOption("GTIFF_DIRECT_IO", "YES");
  if (statistics) minihost::DecodeJpegsAsTheyAreWritten();
  // Reading a .gz through /vsigzip/ writes an index "<file>.gz.properties"
  // beside it unless told not to: an export writes nothing beside its input.
  if (CPLGetConfigOption("CPL_VSIL_GZIP_WRITE_PROPERTIES", nullptr) == nullptr)
    CPLSetConfigOption("CPL_VSIL_GZIP_WRITE_PROPERTIES", "NO");
}

void PrepareLibraryForSaves() {
  static std::once_flag prepared;
  std::call_once(prepared, [] {
    minihost::DecodeJpegsAsTheyAreWritten();
    minihost::HandleSaveSignals();
  });
}

void HandleSaveSignals(void (*beforeEnd)()) { minihost::HandleSaveSignals(beforeEnd); }

void StorePreferences(const SavePlan& plan) {
  for (const SavePlan::Preference& preference : plan.preferences)
    minihost::SetPreference(preference.category, preference.key, preference.value);
}

void ExpectConcurrentSaves(unsigned saves) { minihost::ExpectConcurrentSaves(saves); }

std::thread StartSaveThread(std::function<void()> work) {
  return minihost::StartWorkerThread(std::move(work));
}
