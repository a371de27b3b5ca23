#!/usr/bin/env bash
# The module exports the two format classes and the three image writers, and
# none of its internals (engine, encoders, kernels, save helpers).
set -euo pipefail
library=$1
symbols=$(nm -DC --defined-only "$library")
status=0
for class in CreatableGridCoverageFormatJFIF CreatableGridCoverageFormatPNG IPPImage IPPJpeg IPPPng; do
  if ! grep -q " T ${class}::" <<<"$symbols"; then
    echo "missing export: $class"
    status=1
  fi
done
internal='CJPEG|CMemoryBuffer|CBitStreamOutput|CStdFileOutput|CPNGEncoderState|UIC::|jpegk::|exportformats::|ModuleLogChannel|LogModuleWarning|LogWriteFailure'
if leaked=$(grep -E "$internal" <<<"$symbols"); then
  echo "internal symbols exported:"
  echo "$leaked"
  status=1
fi
exit $status
