#pragma once
// Checks made before a save from a file writes anything.

#include <string>

namespace minihost {

// False with a message naming both files when a file of the output set of a
// save to output (the image, its world file, its .prj, its .aux.xml or its
// .msk) is one of the files GDAL lists for the dataset at input (a UTF-8
// path), or the same file through a hard or symbolic link; also when a name
// of that set is too long to be created. Nothing is written.
bool CheckOutputSet(const std::string& input, const std::wstring& output, std::wstring& message);

}  // namespace minihost
