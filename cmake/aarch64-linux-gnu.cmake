# Builds for 64-bit Arm on a Debian amd64 machine with clang, lld, qemu-user and the :arm64 libraries
# installed (scripts/install-deps.sh); tests run under qemu-aarch64 (QEMU_CPU picks the emulated CPU):
#   cmake -S . -B build-arm64 --toolchain cmake/aarch64-linux-gnu.cmake
# An SVE build adds -DCMAKE_CXX_FLAGS=-march=armv8.2-a+sve (clang compiles Highway's targets of the
# baseline only, so the flags choose NEON or SVE).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET aarch64-linux-gnu)
set(CMAKE_CXX_COMPILER_TARGET aarch64-linux-gnu)
set(CMAKE_EXE_LINKER_FLAGS_INIT -fuse-ld=lld)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -fuse-ld=lld)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -fuse-ld=lld)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
# The Arm dynamic loader and libraries live in the multiarch directories of the host's root.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /)

# Libraries and package configs of the arm64 multiarch directory only; headers are shared with the host.
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /usr/lib/x86_64-linux-gnu/cmake)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
