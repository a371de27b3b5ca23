/*
 * Frees libpng's write and info structures, at the latest on destruction.
 */
#include "png/CPNGEncoderState.h"

namespace UIC {

CPNGEncoderState::~CPNGEncoderState() { DestroyPng(); }

void CPNGEncoderState::DestroyPng() {
  if (png != nullptr) png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
  // With png null, a later call, the destructor's included, frees nothing.
  png = nullptr;
  info = nullptr;
}

}  // namespace UIC
