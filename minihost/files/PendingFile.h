#pragma once
// Reading and replacing a file of the open save after its writer is done with
// it: what the host adds to a written image (a lossless rewrite, segments or
// chunks) goes through here, so that a failure leaves the older output set as
// it was.

#include <string>
#include <vector>

namespace minihost {

// The contents of path as the save sees it (its pending file inside a save).
// Raises TerrError naming path and the reason when it is not a regular file
// (a stream is already written) or cannot be read; what starts the message.
std::vector<unsigned char> ReadPendingFile(const std::wstring& path, const std::wstring& what);

// Replaces the contents of path (its pending file inside a save) by bytes,
// unseen by the write tap: the pixels are those of the file it replaces.
// Raises TerrError naming the file and the reason when it cannot be written.
void ReplacePendingFile(const std::wstring& path, const unsigned char* bytes, size_t size);

}  // namespace minihost
