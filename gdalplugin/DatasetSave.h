#pragma once
// A save of a GDAL dataset through the module, as rasterexport makes one:
// the creation options become the save's parameters and preferences, the
// dataset becomes the host's data source, and the save runs inside the save
// transaction. Everything the caller should know goes through CPLError.

#include <gdal.h>

#include "Formats.h"

class GDALDataset;

// False, after CPLError, when output is a GDAL virtual file (/vsimem/...):
// the module writes through the C library's files.
bool CheckOutputOnDisk(const OutputFormat& format, const char* output);

// The process-wide settings the plug-in's saves need, made once: of
// rasterexport's GDAL defaults only the JPEG decode beside the writer (GDAL's
// block cache and threads belong to the program that loaded GDAL), and the
// save signal handlers where the program left the signals to their default.
void PrepareProcessForSaves();

// Saves source as output. Warnings (options the format does not know, what the
// saved file holds that readers cannot) are CE_Warning; a refusal or failure is
// CE_Failure with the module's or the host's message, and false. A progress
// callback that asks to stop ends the save with CPLE_UserInterrupt. Nothing of
// a failed save is left behind.
bool SaveDataset(const OutputFormat& format, GDALDataset& source, const char* output, CSLConstList options,
                 GDALProgressFunc progress, void* progressData);
