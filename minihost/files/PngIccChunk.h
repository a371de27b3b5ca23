#pragma once
// The source's ICC profile in a PNG the module wrote: an iCCP chunk (the
// profile's name, zlib-compressed bytes, its CRC) right after IHDR, before
// any PLTE or IDAT, by copying the file's bytes; the image data stays as it is.

#include <string>

namespace minihost {

// Adds profile as an iCCP chunk named name (Latin-1 letters, digits, spaces
// and punctuation, at most 79; "ICC Profile" when nothing of it is left) to
// the PNG at path, its pending file inside a save. Raises TerrError naming
// path and the reason when the file cannot be read or written, is not a
// regular file, does not start with a PNG signature and IHDR or does not end
// with IEND.
void AddPngIccProfile(const std::wstring& path, const std::string& name, const std::string& profile);

}  // namespace minihost
