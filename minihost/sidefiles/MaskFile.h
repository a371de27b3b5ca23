#pragma once
// GDAL's external mask file "<image>.msk": a GeoTIFF with one 8-bit band,
// 255 valid and 0 invalid, that GDAL reads as the image's mask on its own.

#include <boost/shared_ptr.hpp>
#include <string>

#include "host/GriddedDataSource.h"

namespace minihost {

std::wstring MaskPathFor(const std::wstring& dataset);

enum class MaskFileResult { Written, AllValid, Failed };

// Writes the mask of source for the mask file path at writePath (path
// itself, or the save's pending file for it), deflate-compressed, strip by
// strip, so that memory depends on the width, marked as the mask of every one
// of imageBands bands. A source without invalid pixels gives AllValid and
// leaves no file; Failed comes with a message naming path and the system's
// reason (GDAL's when the system gave none), and leaves no file either.
MaskFileResult WriteMaskFile(const std::wstring& path, const std::wstring& writePath,
                             tgrid::GriddedDataSource& source, int imageBands, std::wstring& message);

}  // namespace minihost
