#pragma once
// Writes a whole file through the host's file layer so that a failure leaves
// neither a partial file nor a changed old one behind.

#include <string>

namespace minihost {

// Inside a save, writes bytes as the save's pending file for path (nothing
// beside a device output). Outside one, writes them under a unique temporary
// name beside path and renames that over path. False with a message naming
// path and the reason on failure (nothing of this write is left).
bool WriteFileAtomically(const std::wstring& path, const std::string& bytes, std::wstring& message);

}  // namespace minihost
