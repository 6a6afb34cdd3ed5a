#!/usr/bin/env bash
# The test suite on a busy machine: scripts/test.sh (and with --sanitizers
# scripts/test-sanitizers.sh) run several times in a row beside CPU hogs and,
# with --build, a compiler that never stops, as on a shared CI machine. A
# test that depends on timing fails here first. Prints each run's result and
# duration; exits non-zero when any run failed.
#
#   scripts/test-under-load.sh [--runs N] [--hogs N] [--build] [--plain] [--sanitizers]
#                              [--logs DIR] [-- CTEST ARGS...]
#
#   --runs N      runs of each suite (3)
#   --hogs N      busy loops (`yes > /dev/null`) beside the tests (2)
#   --build       also rebuild the shell in a scratch folder, over and over
#                 (-j of the machine's cores, ccache off)
#   --plain       the plain suite (the default unless --sanitizers is given)
#   --sanitizers  the sanitizer suite (both with --plain --sanitizers)
#   --logs DIR    where each run's output goes (default a new /tmp/orvek-load.*)
#   -- ARGS       passed to ctest, e.g. -- -R devices_ --repeat until-fail:20
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

runs=3
hogs=2
with_build=0
plain=0
sanitizers=0
logs=""
ctest_args=()
while [[ $# -gt 0 ]]; do
    case "$1" in
        --runs) runs="$2"; shift 2 ;;
        --hogs) hogs="$2"; shift 2 ;;
        --build) with_build=1; shift ;;
        --plain) plain=1; shift ;;
        --sanitizers) sanitizers=1; shift ;;
        --logs) logs="$2"; shift 2 ;;
        --) shift; ctest_args=("$@"); break ;;
        -h|--help) awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0"; exit 0 ;;
        *) echo "test-under-load.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
    esac
done
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "test-under-load.sh: --runs needs a positive number" >&2; exit 2; }
[[ "$hogs" =~ ^[0-9]+$ ]] || { echo "test-under-load.sh: --hogs needs a number" >&2; exit 2; }
(( plain || sanitizers )) || plain=1
logs="${logs:-$(mktemp -d /tmp/orvek-load.XXXXXX)}"
mkdir -p "$logs"

# Everything started here is ended on the way out, however the script ends.
load_pids=()
stop_load() {
    local pid
    for pid in "${load_pids[@]}"; do
        # The build runs in a process group of its own: end the compilers too.
        kill -TERM -- "-$pid" 2> /dev/null || kill -TERM "$pid" 2> /dev/null || true
    done
    for pid in "${load_pids[@]}"; do
        wait "$pid" 2> /dev/null || true
    done
    load_pids=()
}
trap stop_load EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Build first, without the load: the runs below then measure the tests.
(( plain )) && "$root/scripts/build.sh"
if (( sanitizers )); then
    # The sanitizer script builds before it tests; an empty test selection
    # here builds build-asan/ without running anything.
    "$root/scripts/test-sanitizers.sh" -R '^$' > "$logs/asan-build.log" 2>&1 \
        || { echo "sanitizer build failed, see $logs/asan-build.log" >&2; exit 1; }
fi

for (( i = 0; i < hogs; ++i )); do
    setsid yes > /dev/null &
    load_pids+=("$!")
done
if (( with_build )); then
    scratch="$logs/scratch-build"
    cmake -S "$root" -B "$scratch" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > "$logs/scratch-build.log" 2>&1
    # Cleaned and built again until stopped; ccache off, so it compiles.
    setsid bash -c 'while :; do cmake --build "$1" --target clean > /dev/null 2>&1;
                    CCACHE_DISABLE=1 cmake --build "$1" -j"$(nproc)" > /dev/null 2>&1; done' _ "$scratch" &
    load_pids+=("$!")
fi

results=()
failed=0
run_suite() {
    local name="$1" script="$2" run="$3"
    local log="$logs/$name-$run.log" start=$SECONDS status=0
    echo "== $name run $run of $runs (load: $hogs hogs$( (( with_build )) && echo ', a build'); log $log)"
    "$script" "${ctest_args[@]}" > "$log" 2>&1 || status=$?
    local took=$(( SECONDS - start ))
    local line
    line="$(printf '%-10s run %d: %s in %d min %02d s, load average %s' "$name" "$run" \
        "$( (( status == 0 )) && echo pass || echo FAIL)" $(( took / 60 )) $(( took % 60 )) \
        "$(cut -d' ' -f1-3 /proc/loadavg)")"
    if (( status != 0 )); then
        failed=1
        # ctest's own list of what failed, one line each.
        local failures
        failures="$(sed -n '/The following tests FAILED:/,$p' "$log" | grep -E '^\s+[0-9]+ - ' | sed 's/^\s*/    /')" || true
        [[ -n "$failures" ]] && line+=$'\n'"$failures"
    fi
    echo "$line"
    results+=("$line")
}

for (( run = 1; run <= runs; ++run )); do
    (( plain )) && run_suite plain "$root/scripts/test.sh" "$run"
    (( sanitizers )) && run_suite sanitizers "$root/scripts/test-sanitizers.sh" "$run"
done

echo
echo "Results (logs in $logs):"
printf '%s\n' "${results[@]}"
exit "$failed"
