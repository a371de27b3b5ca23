#pragma once
// A libpng failure, or a strip libpng must not be given, while rows are
// written; carries the failure out of the host's strip reader.

#include <stdexcept>
#include <string>

namespace UIC {

class PngWriteError : public std::runtime_error {
 public:
  explicit PngWriteError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace UIC
