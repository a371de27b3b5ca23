#pragma once
// Runs one libpng call under libpng's error exit. libpng reports errors by
// longjmp; the jump lands here and nowhere else, so it never crosses a C++
// frame that owns anything.

#include <png.h>

#include <csetjmp>

namespace UIC {

// Calls fn(png, args...); false when libpng raised an error during the call.
template <typename Png, typename... Params, typename... Args>
bool PngCall(png_structp png, void (*fn)(Png, Params...), Args... args) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  fn(png, args...);
  return true;
}

}  // namespace UIC
