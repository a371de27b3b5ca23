// The Highway targets a kernel file may be compiled for, best first, each
// under the condition that it was: included where a list of kernel sets is
// made, with MINIHOST_TARGET_SET(namespace, target) defined to add the set
// that the target's namespace holds. One list, so that every kernel file
// offers the same targets in the same order. (No include guard: it is
// meant to be included once per list.)

#if HWY_TARGETS & HWY_AVX3
MINIHOST_TARGET_SET(N_AVX3, HWY_AVX3)
#endif
#if HWY_TARGETS & HWY_AVX2
MINIHOST_TARGET_SET(N_AVX2, HWY_AVX2)
#endif
#if HWY_TARGETS & HWY_SSE4
MINIHOST_TARGET_SET(N_SSE4, HWY_SSE4)
#endif
#if HWY_TARGETS & HWY_SVE2_128
MINIHOST_TARGET_SET(N_SVE2_128, HWY_SVE2_128)
#endif
#if HWY_TARGETS & HWY_SVE_256
MINIHOST_TARGET_SET(N_SVE_256, HWY_SVE_256)
#endif
#if HWY_TARGETS & HWY_SVE2
MINIHOST_TARGET_SET(N_SVE2, HWY_SVE2)
#endif
#if HWY_TARGETS & HWY_SVE
MINIHOST_TARGET_SET(N_SVE, HWY_SVE)
#endif
#if HWY_TARGETS & HWY_NEON
MINIHOST_TARGET_SET(N_NEON, HWY_NEON)
#endif
#if HWY_TARGETS & HWY_EMU128
MINIHOST_TARGET_SET(N_EMU128, HWY_EMU128)
#endif
