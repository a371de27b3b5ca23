#pragma once
// What a file that replaces another keeps of it.

#include <string>

namespace minihost {

// Gives replacement (a descriptor of the new file) the owner and group (where
// this process may), the mode, the ACL entries and the extended attributes
// (those it may read and set) of the regular file at older in directory, so
// that replacing a file changes its contents alone. A file system that
// cannot change them (no chmod or chown, no extended attributes) is no
// failure where nothing would change. False with errno set when the mode
// cannot be kept.
bool KeepAttributes(int directory, const std::string& older, int replacement);

}  // namespace minihost
