#pragma once
// What a GDAL dataset knows beyond its pixels and affine georeferencing: its
// metadata and its ground control points, as the host carries them.

#include <vector>

#include "minihost/rasters/HostRaster.h"

class GDALDataset;

namespace minihost {

// The dataset's metadata and that of the given bands (GDAL band numbers): the
// text domains the file's content does not decide by itself, and each band's
// scale, offset and (withUnits) unit.
RasterMetadata ReadGdalMetadata(GDALDataset& dataset, const std::vector<int>& bands, bool withUnits);

// The dataset's ICC profile (COLOR_PROFILE's SOURCE_ICC_PROFILE, base64, and
// SOURCE_ICC_PROFILE_NAME), the default domain's EXIF_* items and the xml:XMP
// packet, as GDAL's JPEG and PNG drivers read and write them.
EmbeddableMetadata ReadEmbeddableMetadata(GDALDataset& dataset);

// The dataset's GCPs and their SRS into georeferencing.
void ReadGdalGcps(GDALDataset& dataset, Georeferencing& georeferencing);

}  // namespace minihost
