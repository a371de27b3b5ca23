#!/usr/bin/env bash
# The shipped host library holds nothing of the tests (no seam, test control or
# fixture, exported or not) and exports what its users call: every symbol a
# user given after it leaves undefined that the library defines is exported.
# Prints how many symbols it exports.
set -euo pipefail
library=$1
shift
exported=$(nm -D --defined-only "$library" | awk '{print $3}' | sort -u)
echo "$(wc -l <<<"$exported") symbols exported by $(basename "$library")"
status=0
tests='Inject|FailNext|LogCapture|SoFar|AuxCallLog|AuxFaults|ClearFileFaults|LastStatisticsParameters|minihost::seam::|MemoryDataSource'
if leaked=$(nm -C "$library" | grep -E "$tests"); then
  echo "test code in the shipped library:"
  echo "$leaked"
  status=1
fi
defined=$(nm --defined-only "$library" | awk '{print $3}' | sort -u)
for user in "$@"; do
  wanted=$(nm -D --undefined-only "$user" | awk '{print $2}' | sed 's/@.*//' | sort -u | comm -12 - <(echo "$defined"))
  if hidden=$(comm -23 <(echo "$wanted") <(echo "$exported") | grep .); then
    echo "$(basename "$user") calls what $(basename "$library") does not export:"
    c++filt <<<"$hidden"
    status=1
  fi
done
exit $status
