/*
 * A URI kept as wide text and handed out by const reference.
 */
#pragma once
// Host URIs.

#include <string>

namespace urilib {

class URI {
 public:
  explicit URI(const std::wstring& text);
  const std::wstring& Text() const { return text_; }

 private:
  std::wstring text_;
};

}  // namespace urilib
