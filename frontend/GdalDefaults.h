#pragma once

// GDAL settings of the exporter, each unless the user set it: compressed
// GeoTIFF blocks decoded on every core, uncompressed ones read directly
// (GTIFF_DIRECT_IO), a block cache that follows the strips,
// and, when statistics are wanted, JPEG statistics decoded beside the writer.
void ApplyGdalDefaults(bool statistics);
