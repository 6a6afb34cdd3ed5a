#!/usr/bin/env bash
# The whole test suite again, built with clang 14 under AddressSanitizer and
# UndefinedBehaviorSanitizer (float-cast-overflow included, which GCC's UBSan
# lacks) in build-asan/, with every report fatal. The fuzz targets' seed
# corpora are replayed as tests of the same run. Suppressions, each with its
# reason, are in tests/sanitizers/; only Qt, GLib and their kin are there.
# Arguments go to ctest.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVEK_ASAN_BUILD_DIR:-$root/build-asan}"
"$root/scripts/install-deps.sh"

launcher=()
command -v ccache > /dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORVEK_SANITIZE=ON "${launcher[@]}" > /dev/null
cmake --build "$build" -j"$(nproc)"

supp="$root/tests/sanitizers"
symbolizer=/usr/bin/llvm-symbolizer-14
export ASAN_SYMBOLIZER_PATH="$symbolizer"
# Allocation stacks unwound without frame pointers, which Qt lacks: the leak
# suppressions name the Qt function that allocated. Twelve frames reach it;
# the default thirty made the keyboard's views so slow that they timed out.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:fast_unwind_on_malloc=0:malloc_context_size=12:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:external_symbolizer_path=$symbolizer"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen
export QT_QUICK_BACKEND=software
# Never reach the machine's own session bus from a test.
unset DBUS_SESSION_BUS_ADDRESS
start=$SECONDS
status=0
ctest --test-dir "$build" --output-on-failure -j2 --timeout 900 "$@" || status=$?
echo "Sanitizer run: $(( (SECONDS - start) / 60 )) min $(( (SECONDS - start) % 60 )) s"
exit "$status"
