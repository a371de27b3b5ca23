#!/usr/bin/env bash
# Checks the Debian package that make package built in DIR (default build-package): lintian
# reports no error or warning (nor that hardening flags are missing), and the package holds the
# man page, the bash completion, the copyright file and the changelog, which work as installed.
set -euo pipefail
dir=${1:-build-package}
deb=$(ls "$dir"/exportformats_*.deb | tail -n 1)

report=$(lintian --info --display-info --tag-display-limit 0 "$deb" 2>/dev/null || true)
problems=$(grep -E '^[EW]: |hardening-no-' <<<"$report" || true)
if [ -n "$problems" ]; then
  echo "$problems"
  echo "check-package: lintian found the problems above in $deb"
  exit 1
fi

contents=$(dpkg-deb -c "$deb")
for path in usr/share/man/man1/rasterexport.1.gz usr/share/bash-completion/completions/rasterexport \
  usr/share/doc/exportformats/copyright usr/share/doc/exportformats/changelog.gz; do
  if ! grep -q " \./$path\$" <<<"$contents"; then
    echo "check-package: $deb has no $path"
    exit 1
  fi
done

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
# The man page renders without a warning from groff.
warnings=$(MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/rasterexport.1.gz" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
  echo "$warnings"
  echo "check-package: the man page draws warnings"
  exit 1
fi
# The completion offers the -co keys and their values.
completion="$root/usr/share/bash-completion/completions/rasterexport"
offered=$(bash -c 'source "$1"; compopt() { :; }; COMP_WORDS=(rasterexport -co WORLD); COMP_CWORD=2; _rasterexport
  echo "${COMPREPLY[*]}"; COMP_WORDS=(rasterexport -co STATISTICS=); _rasterexport; echo "${COMPREPLY[*]}"
  COMP_WORDS=(rasterexport -of P); _rasterexport; echo "${COMPREPLY[*]}"' _ "$completion")
if [ "$offered" != $'WORLDFILE=\nSTATISTICS=YES STATISTICS=NO\nPNG' ]; then
  echo "check-package: the completion offered: $offered"
  exit 1
fi
echo "check-package: $(basename "$deb"): no lintian error or warning; man page, completion, copyright and changelog"
