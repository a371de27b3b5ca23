#pragma once
// Writes a whole file through the host's file layer so that a failure leaves
// neither a partial file nor a changed old one behind.

#include <string>

namespace minihost {

// Writes bytes to a temporary file beside path and renames it over path.
// False with a message on failure (the temporary file is removed).
bool WriteFileAtomically(const std::wstring& path, const std::string& bytes, std::wstring& message);

}  // namespace minihost
