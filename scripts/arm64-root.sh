#!/usr/bin/env bash
# Runs a command inside the arm64 build root: Debian 12 for amd64 with the
# arm64 architecture added, holding the cross compilers, Qt's host tools and
# the arm64 libraries the shell builds and runs its tests with, side by side
# with no package of the host touched. The repository is bound at /src.
#
# The root is made once (mmdebstrap, a few minutes and about 2 GB) and kept
# in ~/.cache/orvek-shell/ (ORVEK_ARM64_CACHE); a new list of packages makes
# a new one. Needs root (systemd-nspawn).
#
#   scripts/arm64-root.sh COMMAND [ARG...]
#   scripts/arm64-root.sh --path        (prints the root's folder, made if missing)
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
cache=${ORVEK_ARM64_CACHE:-$HOME/.cache/orvek-shell}
# Where scripts/fetch-fonts.sh put the fonts.
fonts="${ORVEK_FONT_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/orvek-shell/fonts}"

if (($(id -u) != 0)); then
  echo "arm64-root.sh: systemd-nspawn and mmdebstrap need root" >&2
  exit 77
fi

# Build machine (amd64): the cross toolchain, Qt's host tools (Multi-Arch:
# foreign, so they satisfy the arm64 -dev packages), packaging and lintian,
# qemu-user to run what was built, and openssl for the test keys made at
# build time.
host_packages=(
  crossbuild-essential-arm64 cmake ninja-build ccache pkg-config file lintian
  qt6-base-dev-tools qt6-declarative-dev-tools qemu-user-static python3 python3-fonttools openssl
)
# The device's architecture: every library the shell links, and what its
# tests load at run time (the QML modules, the keyboard, the fonts).
device_packages=(
  qt6-base-dev qt6-declarative-dev qt6-virtualkeyboard-dev qt6-svg-dev
  libnm-dev libglib2.0-dev libqrcodegencpp-dev libfontconfig-dev libsystemd-dev libdbus-1-dev
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-window qml6-module-qtquick-templates qml6-module-qttest
  qml6-module-qtqml-workerscript qml6-module-qtquick-virtualkeyboard
  qml6-module-qt-labs-folderlistmodel qml6-module-qtquick-shapes qt6-virtualkeyboard-plugin
)
include=$(IFS=,; echo "${host_packages[*]}"),$(printf '%s:arm64,' "${device_packages[@]}" | sed 's/,$//')
include+=,fonts-noto-color-emoji
root="$cache/arm64-build-root-$(echo "$include" | sha256sum | cut -c1-12)"

mkdir -p "$cache"
exec {lock}> "$cache/arm64-build-root.lock"
flock "$lock"
if [[ ! -f "$root/.complete" ]]; then
  command -v mmdebstrap > /dev/null || { echo "arm64-root.sh: mmdebstrap is missing (scripts/install-deps.sh)" >&2; exit 1; }
  echo "arm64-root.sh: making the build root $root (a few minutes)" >&2
  # --one-file-system: a root left half made may still have /proc or /dev
  # mounted in it.
  rm -rf --one-file-system "$root" "$root.part"
  mmdebstrap --quiet --variant=buildd --architectures=amd64,arm64 --include="$include" \
    --aptopt='APT::Install-Recommends "false"' bookworm "$root.part" > "$cache/arm64-build-root.log" 2>&1 \
    || { cat "$cache/arm64-build-root.log" >&2; echo "arm64-root.sh: mmdebstrap failed" >&2; exit 1; }
  mv "$root.part" "$root"
  touch "$root/.complete"
fi
flock -u "$lock"

if [[ ${1:-} == --path ]]; then
  echo "$root"
  exit 0
fi
(($#)) || { echo "usage: arm64-root.sh COMMAND [ARG...] | --path" >&2; exit 2; }

# The fonts the build embeds (fetched by scripts/fetch-fonts.sh), and a
# compiler cache of the root's own that outlives each run.
mkdir -p "$cache/arm64-ccache"
# (Where /run is not a tmpfs, nspawn warns at every exit that it leaves its
# empty propagation folder alone: that line is dropped.)
exec systemd-nspawn -D "$root" --register=no --keep-unit --quiet --pipe \
  --bind="$repo:/src" --bind-ro="$fonts:/root/.cache/orvek-shell/fonts" \
  --bind="$cache/arm64-ccache:/root/.cache/ccache" --chdir=/src \
  --setenv=CCACHE_DIR=/root/.cache/ccache "$@" \
  2> >(grep -v --line-buffered '^Attempted to remove disk file system under "/run/systemd/nspawn/propagate/' >&2)
