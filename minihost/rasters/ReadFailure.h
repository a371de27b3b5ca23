#pragma once
// Why the raster could not be read, kept for messages: the module may catch
// the exception a failed read raises and report only that writing failed.

#include <functional>
#include <string>

namespace minihost {

// Runs read (a read of the raster's pixels). What it raises passes on and is
// remembered for TakeReadFailure; an exhausted memory (std::bad_alloc) passes
// on as TerrError with the system's text.
void RememberReadFailure(const std::function<void()>& read);

// The reason the last strip read of ReadBlockRows on this thread failed (its
// exception's text; the system's text for an exhausted memory), and forgets
// it. Empty when none failed since the last call.
std::wstring TakeReadFailure();

}  // namespace minihost
