#pragma once
// A save of a GDAL dataset through the module, as rasterexport makes one:
// the creation options become the save's options, the dataset becomes the
// host's data source, and the save goes through the one save door.
// Everything the caller should know goes through CPLError.

#include <gdal.h>

#include "Formats.h"
#include "SavePlan.h"

class GDALDataset;

// The plan of a save to output with the creation options, and the check of
// output by the rule every save follows. False, after CPLError with the
// reason, when the options or the output cannot make a save; warnings are CE_Warning when warn.
bool PlanDatasetSave(const OutputFormat& format, const char* output, CSLConstList options, bool warn,
                     SavePlan& plan);

// False, after CPLError with the module's refusal and its hint, when no
// raster that Create makes with bands of type can be saved by plan.
bool CheckCreate(const SavePlan& plan, int bands, GDALDataType type);

// Saves source as output. Warnings (options the format does not know, what the
// saved file holds that readers cannot) are CE_Warning; a refusal or failure is
// CE_Failure with the module's or the host's message, and false. A progress
// callback that asks to stop ends the save with CPLE_UserInterrupt. Nothing of
// a failed save is left behind.
bool SaveDataset(const OutputFormat& format, GDALDataset& source, const char* output, CSLConstList options,
                 GDALProgressFunc progress, void* progressData);
