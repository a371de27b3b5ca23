#pragma once
// A scoped, uniquely named directory under /tmp, removed with everything in it
// when the object goes away.

#include <string>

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

 private:
  std::string path_;
};

}  // namespace testsupport
