#!/usr/bin/env bash
# Exports the bundled samples as JPEG and PNG, with their side files, into demo-out/.
set -euo pipefail
build=${1:-build}
tool="$build/bin/rasterexport"
rm -rf demo-out
mkdir -p demo-out
"$tool" --formats
for name in rgb grey; do
  echo "== samples/$name.tif -> demo-out/$name.jpg"
  "$tool" --quality 90 "samples/$name.tif" "demo-out/$name.jpg"
  echo "== samples/$name.tif -> demo-out/$name.png"
  "$tool" "samples/$name.tif" "demo-out/$name.png"
done
echo
ls -l demo-out
