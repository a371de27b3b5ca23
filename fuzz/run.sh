#!/usr/bin/env bash
# Replays each fuzz target's saved corpus, then fuzzes it from there.
#   fuzz/run.sh BUILD SECONDS WORKERS [TARGET...]
# BUILD holds the libFuzzer programs (bin/fuzz_TARGET, a clang build with
# EXPORTFORMATS_FUZZ=ON); TARGET defaults to every folder in fuzz/corpus/.
# SECONDS 0 replays the corpora only.
# Inputs found in the run go to BUILD/fuzz-runs/TARGET/new/, crashes and the
# log beside them; the first report ends the script with a failure.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "$1" && pwd)"
seconds="$2"
workers="$3"
shift 3
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for corpus in "$here"/corpus/*/; do targets+=("$(basename "$corpus")"); done
fi

# What each target needs beside its corpus.
flags_of() {
  case "$1" in
    save) echo "-max_len=80" ;;
    georeferencing) echo "-max_len=2048" ;;
    gdal_source) echo "-max_len=4096" ;;
    options) echo "-max_len=1024" ;;
    aux_xml) echo "-max_len=4096" ;;
    band_decode) echo "-max_len=512" ;;
  esac
  if [ -f "$here/$1.dict" ]; then echo "-dict=$here/$1.dict"; fi
}

for target in "${targets[@]}"; do
  program="$build/bin/fuzz_$target"
  corpus="$here/corpus/$target"
  runs="$build/fuzz-runs/$target"
  rm -rf "$runs"
  mkdir -p "$runs/new"
  read -r -a flags <<<"$(flags_of "$target" | tr '\n' ' ')"
  start=$(date +%s)
  log="$runs/log"
  if ! "$program" -runs=0 -artifact_prefix="$runs/" "${flags[@]}" "$corpus" >"$log" 2>&1 ||
     { [ "$seconds" -gt 0 ] && ! "$program" -fork="$workers" -max_total_time="$seconds" -timeout=60 -artifact_prefix="$runs/" \
       "${flags[@]}" "$runs/new" "$corpus" >>"$log" 2>&1; }; then
    tail -n 80 "$log"
    echo "fuzz: $target FAILED after $(( $(date +%s) - start )) s; inputs and log in $runs"
    exit 1
  fi
  executions=$(grep -o '^#[0-9]*' "$log" | tail -n 1 | tr -d '#')
  echo "fuzz: $target passed: $(ls "$corpus" | wc -l) saved inputs replayed, ${executions:-0} executions," \
    "$(ls "$runs/new" | wc -l) new inputs in $(( $(date +%s) - start )) s"
done
