#pragma once
// The x86 families of the Highway target being compiled, for the few kernel
// helpers written with x86 intrinsics (the files named X86 or Avx2). Used in
// #if after hwy/highway.h, in every pass of foreach_target.

// 256-bit x86: AVX2 and AVX-512 (whose kernels use 256-bit vectors where
// they do not use 512-bit ones).
#define JPEGK_X86_256 (HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_AVX3)
// 512-bit x86: AVX-512.
#define JPEGK_X86_512 (HWY_TARGET == HWY_AVX3)
// Any x86 vector target: the above and SSE4.
#define JPEGK_X86 (JPEGK_X86_256 || HWY_TARGET == HWY_SSE4)
// AVX2 alone (AVX-512 has vectors of 512 bits where a kernel uses Highway's
// full width).
#define JPEGK_X86_AVX2 (HWY_TARGET == HWY_AVX2)
