#!/usr/bin/env bash
# Builds the shell for the device's processor (arm64): cross-compiled in the
# arm64 build root (scripts/arm64-root.sh, made on first use), with Debian's
# hardening flags for arm64, into build-arm64/; then its Debian package,
# checked with lintian:
#
#   build-arm64/packages/orvek-shell_<version>_arm64.deb
#
# Everything is built (the shell and its tests; the benchmarks measure only
# the build machine) unless targets are given; the package needs only
# orvek-shell. Needs root.
#
#   scripts/build-arm64.sh [TARGET...]
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
# The host needs mmdebstrap and systemd-nspawn for the build root, and the
# fonts the build embeds.
"$repo/scripts/install-deps.sh"
in_root() { "$repo/scripts/arm64-root.sh" "$@"; }

# Paths inside the root, where the repository is /src.
build=/src/build-arm64
# cpack installs what is built instead of building every target first.
in_root cmake -S /src -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE=/src/cross/aarch64-linux-gnu.cmake -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON > /dev/null
targets=()
for target in "$@"; do targets+=(--target "$target"); done
in_root cmake --build "$build" -j"$(nproc)" "${targets[@]}"
in_root cmake --build "$build" --target orvek-shell

out="$build/packages"
in_root sh -c "rm -f $out/orvek-shell_*.deb && cpack --config $build/CPackConfig.cmake -G DEB -B $out > $out.log 2>&1" \
  || { cat "$repo/build-arm64/packages.log" >&2; echo "cpack failed" >&2; exit 1; }
deb=$(cd "$repo" && ls build-arm64/packages/orvek-shell_*_arm64.deb)
in_root lintian --fail-on error,warning --tag-display-limit 0 "/src/$deb"
echo "$repo/$deb"
