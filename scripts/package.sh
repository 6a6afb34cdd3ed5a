#!/usr/bin/env bash
# Builds the Debian package of the shell and checks it with lintian:
# build/packages/orvek-shell_<version>_<arch>.deb, for `apt install ./...deb`
# on a device image.
#
#   scripts/package.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" orvek-shell
build="${ORVEK_BUILD_DIR:-$root/build}"
out="$build/packages"
rm -f "$out"/orvek-shell_*.deb
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" > "$out.log" 2>&1 \
  || { cat "$out.log" >&2; echo "cpack failed" >&2; exit 1; }
deb=$(ls "$out"/orvek-shell_*.deb)
# Errors fail the build; the warnings left are explained in the README.
lintian --fail-on error --tag-display-limit 0 "$deb"
echo "$deb"
