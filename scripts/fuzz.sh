#!/usr/bin/env bash
# Runs the fuzz targets of tests/fuzz with libFuzzer for a given time each and
# prints their executions per second:
#   scripts/fuzz.sh all 600             every target in turn, 10 minutes each
#   scripts/fuzz.sh preferences 60      one target (preferences, survey,
#                                       wifi_record, connectivity_signal)
# Builds them first in build-fuzz/ (clang 14, ORVEK_FUZZ=ON). The seeds in
# tests/fuzz/<target>/corpus/ are only read; inputs found to add coverage go
# to build-fuzz/fuzz-corpus/<target>/, an input that breaks a property or
# trips a sanitizer to build-fuzz/fuzz-findings/<target>/ (with the log).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVEK_FUZZ_BUILD_DIR:-$root/build-fuzz}"
all=(preferences survey wifi_record connectivity_signal)

if (($# != 2)) || ! [[ "$2" =~ ^[0-9]+$ ]]; then
  echo "usage: $0 all|TARGET SECONDS (targets: ${all[*]})" >&2
  exit 2
fi
if [[ "$1" == all ]]; then
  targets=("${all[@]}")
elif [[ " ${all[*]} " == *" $1 "* ]]; then
  targets=("$1")
else
  echo "$0: no fuzz target \"$1\" (${all[*]})" >&2
  exit 2
fi
seconds=$2

launcher=()
command -v ccache > /dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORVEK_FUZZ=ON "${launcher[@]}" > /dev/null
build_targets=()
for target in "${targets[@]}"; do build_targets+=(--target "fuzz_$target"); done
cmake --build "$build" -j"${ORVEK_JOBS:-2}" "${build_targets[@]}"

supp="$root/tests/sanitizers"
export ASAN_SYMBOLIZER_PATH=/usr/bin/llvm-symbolizer-14
# A small quarantine and short allocation stacks: with the defaults, page
# faults and stack recording took more of an execution than our code.
export ASAN_OPTIONS="halt_on_error=1:quarantine_size_mb=16:malloc_context_size=8"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
unset DBUS_SESSION_BUS_ADDRESS

status=0
printf '%-20s %8s %12s %9s  %s\n' target seconds executions execs/s result
for target in "${targets[@]}"; do
  corpus="$build/fuzz-corpus/$target"
  findings="$build/fuzz-findings/$target"
  mkdir -p "$corpus" "$findings"
  log="$findings/fuzz.log"
  result=ok
  "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$findings/" "$corpus" "$root/tests/fuzz/$target/corpus" > "$log" 2>&1 \
    || { result="FOUND, see $log"; status=1; }
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  printf '%-20s %8s %12s %9s  %s\n' "$target" "$seconds" "${runs:-?}" "${rate:-?}" "$result"
done
exit "$status"
