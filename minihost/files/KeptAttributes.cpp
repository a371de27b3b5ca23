#include "minihost/files/KeptAttributes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace minihost {

namespace {

// The extended attributes of path (not following a link), ACLs among them,
// copied to fd; those that cannot be read or set are left.
void CopyExtendedAttributes(const std::string& path, int fd) {
  const ssize_t size = ::llistxattr(path.c_str(), nullptr, 0);
  if (size <= 0) return;
  std::vector<char> names(static_cast<size_t>(size));
  const ssize_t listed = ::llistxattr(path.c_str(), names.data(), names.size());
  if (listed <= 0) return;
  for (size_t at = 0; at < static_cast<size_t>(listed); at += std::string(names.data() + at).size() + 1) {
    const char* name = names.data() + at;
    const ssize_t length = ::lgetxattr(path.c_str(), name, nullptr, 0);
    if (length < 0) continue;
    std::vector<char> value(static_cast<size_t>(length) + 1);
    const ssize_t read = ::lgetxattr(path.c_str(), name, value.data(), value.size());
    if (read >= 0) ::fsetxattr(fd, name, value.data(), static_cast<size_t>(read), 0);
  }
}

}  // namespace

bool KeepAttributes(int directory, const std::string& older, int replacement) {
  struct stat kept, now;
  if (::fstatat(directory, older.c_str(), &kept, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(kept.st_mode))
    return true;
  if (::fstat(replacement, &now) != 0) return false;
  // Only root gives a file away; an owner may still give it a group of theirs.
  if ((now.st_uid != kept.st_uid || now.st_gid != kept.st_gid) &&
      ::fchown(replacement, kept.st_uid, kept.st_gid) != 0)
    (void)::fchown(replacement, static_cast<uid_t>(-1), kept.st_gid);
  // A change of owner clears the set-user-ID bits: the mode comes after it.
  if (::fstat(replacement, &now) != 0) return false;
  const mode_t mode = kept.st_mode & 07777;
  if ((now.st_mode & 07777) != mode && ::fchmod(replacement, mode) != 0) return false;
  // The ACL entries come last: they agree with the older file's mode.
  CopyExtendedAttributes("/proc/self/fd/" + std::to_string(directory) + "/" + older, replacement);
  return true;
}

}  // namespace minihost
