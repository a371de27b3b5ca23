#pragma once

// GDAL settings of the exporter, each unless the user set it: compressed
// GeoTIFF blocks decoded on every core, a block cache that follows the strips,
// and, when statistics are wanted, JPEG statistics decoded beside the writer.
void ApplyGdalDefaults(bool statistics);
