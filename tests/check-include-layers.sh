#!/usr/bin/env bash
# Includes point one way: the module's folders include no minihost header;
# inside minihost base <- files, base <- rasters, base <- statistics,
# {files, rasters, statistics} <- jpegfile <- sidefiles; only tests and fuzz targets include minihost/testing/ (and
# the seams' own implementations, which live beside what they control).
set -euo pipefail
cd "$1"
status=0
allowed() {  # folder -> the minihost folders it may include
  case $1 in
    base) echo "base" ;;
    files) echo "base files" ;;
    rasters) echo "base rasters" ;;
    statistics) echo "base statistics" ;;
    jpegfile) echo "base files rasters statistics jpegfile" ;;
    sidefiles) echo "base files rasters statistics jpegfile sidefiles" ;;
    testing) echo "base files rasters statistics jpegfile sidefiles testing" ;;
  esac
}
seams='minihost/base/TamsorLog.cpp minihost/base/Preferences.cpp minihost/files/TfioFile.cpp minihost/files/SetCommit.cpp minihost/files/OutputDirectory.cpp'
while IFS=: read -r file _ include; do
  target=$(sed -E 's/.*"minihost\/([a-z]+)\/.*/\1/' <<<"$include")
  case $file in
    minihost/*)
      folder=$(cut -d/ -f2 <<<"$file")
      if [[ " $(allowed "$folder") " != *" $target "* ]] &&
         ! { [ "$target" = testing ] && [[ " $seams " == *" $file "* ]]; }; then
        echo "$file includes minihost/$target/: $folder may include only $(allowed "$folder")"
        status=1
      fi ;;
    module/* | host/*)
      echo "$file includes a minihost header: the module knows only host/"
      status=1 ;;
    tests/* | fuzz/*) ;;
    *)
      if [ "$target" = testing ]; then
        echo "$file includes minihost/testing/: only tests and fuzz targets may"
        status=1
      fi ;;
  esac
done < <(git grep -n '#include "minihost/' -- '*.cpp' '*.h')
exit $status
