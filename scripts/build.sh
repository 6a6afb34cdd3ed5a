#!/usr/bin/env bash
# Configures and builds the shell, its tests and benchmarks in build/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVEK_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$build" -j"$(nproc)"
