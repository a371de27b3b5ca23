#!/usr/bin/env bash
# Runs the main job on the bundled samples.
set -euo pipefail
build=${1:-build}
"$build/bin/rasterexport" --formats
