#pragma once
// A scoped, uniquely named directory under /tmp, removed with everything in it
// when the object goes away.

#include <string>
#include <vector>

namespace testsupport {

class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  // The directory, without a trailing '/'.
  const std::string& Path() const { return path_; }
  // Path() + "/" + name.
  std::string File(const std::string& name) const;
  std::wstring WFile(const std::string& name) const;
  // The names of the entries in the directory now, sorted.
  std::vector<std::string> Entries() const;

 private:
  std::string path_;
};

}  // namespace testsupport
