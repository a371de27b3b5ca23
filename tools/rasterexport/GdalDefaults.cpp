/*
 * Applies each of the two GDAL settings only when CPLGetConfigOption finds no value for it; JPEG
 * statistics follow the flag alone.
 */
#include "GdalDefaults.h"

#include <cpl_conv.h>

#include "minihost/rasters/GdalDataSource.h"
#include "minihost/statistics/JpegDecodeStatistics.h"

void ApplyGdalDefaults(bool statistics) {
  if (CPLGetConfigOption("GDAL_NUM_THREADS", nullptr) == nullptr) {
    minihost::SetGdalDecodeOnAllCores(true);
  }
  if (CPLGetConfigOption("GDAL_CACHEMAX", nullptr) == nullptr) minihost::CapGdalBlockCacheToStrips();
  if (statistics) minihost::DecodeJpegsAsTheyAreWritten();
}
