#!/usr/bin/env bash
# Includes point one way, read from every quoted include of every source:
#   tools, gdalplugin -> frontend's public headers -> minihost, module -> host/
#   inside minihost: base <- files, base <- rasters, base <- statistics,
#   {files, rasters, statistics} <- jpegfile <- sidefiles; testing/ (the
#   test-only seams) is included by tests and fuzz targets alone.
# The build's include paths refuse most of this already; this check names the
# offending line and covers what one include path cannot tell apart (the
# folders inside minihost, frontend's private headers).
set -euo pipefail
cd "$1"
status=0
module_folders='uic formats writers jpeg png'
allowed() {  # minihost folder -> the minihost folders it may include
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
# A frontend header is public when it includes no minihost or module header.
public_frontend() {
  [ -f "frontend/$1" ] && ! grep -qE '#include "(minihost|uic|formats|writers|jpeg|png)/' "frontend/$1"
}
complain() {
  echo "$1: $2"
  status=1
}
while IFS=: read -r file _ line; do
  include=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"$line")
  top=${include%%/*}
  [ "$top" = "$include" ] && top=""  # a name in the including file's folder (or frontend/)
  case $file in
    module/*)
      case " host $module_folders " in
        *" $top "*) ;;
        *) [ -z "$top" ] || complain "$file" "includes $include: the module knows only host/ and itself" ;;
      esac ;;
    minihost/*)
      folder=$(cut -d/ -f2 <<<"$file")
      if [ "$top" = minihost ]; then
        target=$(cut -d/ -f2 <<<"$include")
        [[ " $(allowed "$folder") " == *" $target "* ]] ||
          complain "$file" "includes $include: minihost/$folder may include only $(allowed "$folder")"
      elif [ -n "$top" ] && [ "$top" != host ]; then
        complain "$file" "includes $include: minihost knows only host/ and itself"
      fi ;;
    frontend/*)
      case $top in
        "" | host | minihost | uic | formats | writers | jpeg | png) ;;
        *) complain "$file" "includes $include: frontend knows only host/, minihost and the module" ;;
      esac
      [ "$include" != "${include#minihost/testing/}" ] && complain "$file" "includes $include: a test seam" ;;
    tools/* | gdalplugin/*)
      if [ -n "$top" ] && [ "$top" != host ]; then
        complain "$file" "includes $include: a front end knows only frontend/ and host/"
      elif [ -z "$top" ] && [ ! -f "$(dirname "$file")/$include" ] && ! public_frontend "$include"; then
        complain "$file" "includes $include: not a public header of frontend/"
      fi ;;
    tests/* | fuzz/* | bench/*) ;;
    *)
      [ "$include" != "${include#minihost/testing/}" ] &&
        complain "$file" "includes $include: only tests and fuzz targets include minihost/testing/" ;;
  esac
done < <(git grep -n '#include "' -- '*.cpp' '*.h')
exit $status
