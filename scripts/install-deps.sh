#!/usr/bin/env bash
# Installs the Debian packages the build, the tests, the benchmarks and the
# reliability builds (sanitizers, valgrind, 32-bit x86) need.
# Idempotent: packages already present are skipped, and the package lists are
# refreshed only when something has to be installed.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libpng-dev zlib1g-dev
  libboost-dev libboost-thread-dev
  libhwy-dev
  libgdal-dev gdal-bin libexpat1-dev
  libgtest-dev libgmock-dev
  libturbojpeg0-dev libjpeg62-turbo-dev libjpeg-turbo-progs libspng-dev
  libvips-tools
  clang libclang-rt-14-dev clang-format
  valgrind
  locales
  python3-pytest python3-numpy python3-gdal python3-rasterio python3-qgis python3-distributed
  zip
  # Saves onto FUSE file systems and loop devices (the save-safety tests, as root).
  exfat-fuse exfatprogs fusefat dosfstools bindfs fuse3 util-linux attr acl
)

# The 32-bit x86 build. GDAL is left out: libgdal-dev:i386 cannot be installed
# beside the amd64 one, so that build runs without the GDAL-backed pieces.
i386_packages=(
  gcc-multilib g++-multilib
  libpng-dev:i386 zlib1g-dev:i386
  libboost-thread-dev:i386
  libhwy-dev:i386
  libgtest-dev:i386 libgmock-dev:i386
  libturbojpeg0-dev:i386 libspng-dev:i386
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

refresh=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "install-deps: adding the i386 architecture"
  $SUDO dpkg --add-architecture i386
  refresh=1
fi

missing=()
for p in "${packages[@]}" "${i386_packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -ne 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A locale with a decimal comma, for the test that side files are written in
# the C locale whatever the user's locale is.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  echo "install-deps: generating the de_DE.UTF-8 locale"
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
