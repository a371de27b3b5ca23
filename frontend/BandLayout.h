#pragma once
// Whether a format takes the rasters that GDAL's Create makes, decided before
// any pixel is written: the module's own checks, run on one such pixel.

#include <gdal.h>

#include "Save.h"

// The save, by plan, of a one-pixel raster of bands of type (2 and 4 bands:
// the last one alpha, which becomes the mask) into a scratch directory that is
// removed afterwards. Not saved: the module's refusal, message and hint, as
// the same save of a whole raster would end. Saved when the format takes it,
// and also when no scratch directory can be made (the save decides then).
SaveOutcome CheckBandLayout(const SavePlan& plan, int bands, GDALDataType type);
