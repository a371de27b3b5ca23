#include "GdalDefaults.h"

#include <cpl_conv.h>

#include "minihost/rasters/GdalDataSource.h"
#include "minihost/statistics/JpegDecodeStatistics.h"

void ApplyGdalDefaults() {
  if (CPLGetConfigOption("GDAL_NUM_THREADS", nullptr) == nullptr) {
    minihost::SetGdalDecodeOnAllCores(true);
  }
  if (CPLGetConfigOption("GDAL_CACHEMAX", nullptr) == nullptr) minihost::CapGdalBlockCacheToStrips();
  minihost::DecodeJpegsAsTheyAreWritten();
  // Reading a .gz through /vsigzip/ writes an index "<file>.gz.properties"
  // beside it unless told not to: an export writes nothing beside its input.
  if (CPLGetConfigOption("CPL_VSIL_GZIP_WRITE_PROPERTIES", nullptr) == nullptr)
    CPLSetConfigOption("CPL_VSIL_GZIP_WRITE_PROPERTIES", "NO");
}
