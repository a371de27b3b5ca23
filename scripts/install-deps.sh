#!/usr/bin/env bash
# Installs the Debian packages the project needs, in two parts:
#   install-deps.sh          what the build, make demo, make install and make package need
#   install-deps.sh --test   that, and what make test and the benchmarks need on top (clang, valgrind,
#                            the GDAL clients, the 32-bit x86 build, the de_DE locale, lintian, ...)
# Idempotent: packages already present are skipped, and the package lists are
# refreshed only when something has to be installed.
set -euo pipefail

test_part=0
case "${1:-}" in
  "") ;;
  --test) test_part=1 ;;
  *) echo "usage: install-deps.sh [--test]" >&2; exit 2 ;;
esac

# The build (the program, the plug-in, the tests and benchmarks it compiles) and the package.
build_packages=(
  build-essential cmake pkg-config dpkg-dev
  libpng-dev zlib1g-dev
  libboost-dev libboost-thread-dev
  libhwy-dev
  libgdal-dev gdal-bin libexpat1-dev
  libgtest-dev libgmock-dev
  libturbojpeg0-dev libjpeg62-turbo-dev libspng-dev
)

# make test and the benchmarks, one package a line (each its own line, so that additions merge).
test_packages=(
  clang
  libclang-rt-14-dev
  clang-format
  valgrind
  # Profiling the kernels and the benchmarks.
  linux-perf
  locales
  lintian
  man-db
  bash-completion
  zip
  libjpeg-turbo-progs
  libvips-tools
  python3-pytest
  python3-numpy
  python3-gdal
  python3-rasterio
  python3-qgis
  python3-distributed
  python3-matplotlib
  # Saves onto FUSE file systems and loop devices (the save-safety tests, as root).
  exfat-fuse
  exfatprogs
  fusefat
  dosfstools
  bindfs
  fuse3
  util-linux
  attr
  acl
)

# The 32-bit x86 build of make test. GDAL is left out: libgdal-dev:i386 cannot
# be installed beside the amd64 one, so that build runs without the GDAL-backed pieces.
i386_packages=(
  gcc-multilib
  g++-multilib
  libpng-dev:i386
  zlib1g-dev:i386
  libboost-thread-dev:i386
  libhwy-dev:i386
  libgtest-dev:i386
  libgmock-dev:i386
  libturbojpeg0-dev:i386
  libspng-dev:i386
)

# The 64-bit Arm build of make test: clang cross-compiles against the :arm64 libraries and
# links with lld; qemu-user runs the tests. GDAL is left out as for i386.
# (Debian's g++-aarch64-linux-gnu conflicts with gcc-multilib above.)
arm64_packages=(
  lld qemu-user
  libc6-dev:arm64 libstdc++-12-dev:arm64 libgcc-12-dev:arm64
  libpng-dev:arm64 zlib1g-dev:arm64
  libboost-thread-dev:arm64
  libhwy-dev:arm64
  libgtest-dev:arm64 libgmock-dev:arm64
  libturbojpeg0-dev:arm64 libspng-dev:arm64
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

wanted=("${build_packages[@]}")
if [ $test_part -eq 1 ]; then
  wanted+=("${test_packages[@]}" "${i386_packages[@]}" "${arm64_packages[@]}")
  for arch in i386 arm64; do
    if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
      echo "install-deps: adding the $arch architecture"
      $SUDO dpkg --add-architecture "$arch"
    fi
  done
fi

missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -ne 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
  $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
fi

# A locale with a decimal comma, for the test that side files are written in
# the C locale whatever the user's locale is.
if [ $test_part -eq 1 ] && ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  echo "install-deps: generating the de_DE.UTF-8 locale"
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
