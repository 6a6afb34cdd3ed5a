#!/bin/bash
# Start-up, memory and idle cost of orvek-shell against two floors: an empty
# Qt Quick window with the same imports (bench-floor), and the mandated floor,
# which also waits for a NetworkManager client and shows one line of text
# (bench-floor --mandated). See bench/README.md.
#
#   bench/run.sh [--quick] [--runs N] [--cg-runs N] [--no-callgrind] [--no-cm]
#                [--build DIR] [--shell PATH] [--out DIR]
#
# Floor, mandated floor and shell runs alternate in one job, each on fresh mocked services
# (sim/with-services.sh) with an empty preferences file, under the offscreen
# platform and the software scene graph.
set -u

HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(dirname "$HERE")
BUILD=$ROOT/build-bench
OUT=
SHELL_BIN=
RUNS=5
CG_RUNS=5
CALLGRIND=1
CM_OPT=
QUICK=0
# Sample times in seconds since exec: idle-case window [IDLE_A, IDLE_B] (the
# memory "after 60 s" is read at IDLE_B); pulsing-case window [PULSE_A, PULSE_B].
IDLE_A=30
IDLE_B=60
PULSE_A=4
PULSE_B=34

usage() { sed -n '5,6p' "$0" | sed 's/^# *//'; exit 2; }
while [ $# -gt 0 ]; do
    case $1 in
        --quick) QUICK=1 ;;
        --runs) RUNS=$2; shift ;;
        --cg-runs) CG_RUNS=$2; shift ;;
        --no-callgrind) CALLGRIND=0 ;;
        --no-cm) CM_OPT=--no-cm ;;
        --build) BUILD=$2; shift ;;
        --shell) SHELL_BIN=$2; shift ;;
        --out) OUT=$2; shift ;;
        *) usage ;;
    esac
    shift
done
if [ "$QUICK" = 1 ]; then
    RUNS=1; CG_RUNS=1
    IDLE_A=3; IDLE_B=6; PULSE_A=2; PULSE_B=5
fi

[ -n "$SHELL_BIN" ] || SHELL_BIN=$BUILD/src/orvek-shell
FLOOR_BIN=$BUILD/bench/bench-floor
for b in "$SHELL_BIN" "$FLOOR_BIN"; do
    if [ ! -x "$b" ]; then
        echo "run.sh: $b is missing; build it with:" >&2
        echo "  cmake -S $ROOT -B $BUILD -G Ninja && cmake --build $BUILD -j2 --target orvek-shell bench-floor" >&2
        exit 2
    fi
done
if [ "$CALLGRIND" = 1 ] && ! command -v valgrind >/dev/null; then
    echo "run.sh: valgrind not found (apt-get install valgrind) or pass --no-callgrind" >&2
    exit 2
fi

[ -n "$OUT" ] || OUT=$(mktemp -d /tmp/orvek-bench.XXXXXX)
mkdir -p "$OUT"
RESULTS=$OUT/results.tsv
: > "$RESULTS"

export QT_QPA_PLATFORM=offscreen
export QT_QUICK_BACKEND=software
# A 1280x800 window like the floor's, not the offscreen screen's size.
export ORVEK_WINDOWED=1
unset ORVEK_BENCH_FIRST_FRAME ORVEK_BENCH_EXIT_AT_FIRST_FRAME ORVEK_BENCH_COUNT_FRAMES ORVEK_BENCH_PULSE ORVEK_BENCH_EXEC_NS

now_ns() { date +%s%N; }

# Sleep until exec time (ns) + $2 seconds.
sleep_until() {
    local left_ms=$(( ($1 + $2 * 1000000000 - $(now_ns)) / 1000000 ))
    [ "$left_ms" -gt 0 ] && sleep "$(printf '%d.%03d' $((left_ms / 1000)) $((left_ms % 1000)))"
    return 0
}

# Wait until file $1 has $2 lines matching $3 or process $4 ends (up to $5 s).
wait_lines() {
    local deadline=$(( $(date +%s) + $5 ))
    while [ "$(grep -c -- "$3" "$1" 2>/dev/null)" -lt "$2" ]; do
        kill -0 "$4" 2>/dev/null || return 1
        [ "$(date +%s)" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

# Field "key=value" of a line, or the second field when key is empty.
field() {
    if [ -z "$2" ]; then awk '{print $2}' <<<"$1"; else tr ' ' '\n' <<<"$1" | sed -n "s/^$2=//p"; fi
}

# A fresh data directory; "pulse" makes the Survey task due so its button pulses.
# The shell keeps its preferences under its executable's name.
fresh_data() {
    local dir prefs
    dir=$(mktemp -d "$OUT/data.XXXXXX")
    if [ "$1" = pulse ]; then
        prefs=$dir/$(basename "$(readlink -f "$SHELL_BIN")")
        mkdir -p "$prefs"
        echo '{"survey_at":1}' > "$prefs/shared_preferences.json"
    fi
    echo "$dir"
}

program() { # kind case -> command line
    local pulse=
    [ "$2" = pulse ] && pulse=--pulse
    case $1 in
        floor) echo "$FLOOR_BIN $pulse" ;;
        mandated) echo "$FLOOR_BIN --mandated $pulse" ;;
        *) echo "$SHELL_BIN" ;;
    esac
}

fail_run() {
    echo "run.sh: $1 failed; log $2:" >&2
    tail -20 "$2" >&2
    exit 1
}

# One timed run: first frame, then SIGUSR1 reports at $3 and $4 s after exec.
# Appends "timed kind case ff_ms ff_hwm_kb ff_cpu_ms framesA tA cpuA framesB tB cpuB hwmB_kb".
timed_run() {
    local kind=$1 case=$2 at_a=$3 at_b=$4 n=$5
    local log=$OUT/$kind-$case-$n.log pidfile=$OUT/$kind-$case-$n.pid data bg
    data=$(fresh_data "$case")
    rm -f "$pidfile"
    # The launcher stamps the exec time and records its pid, which exec keeps.
    # shellcheck disable=SC2016,SC2046
    XDG_DATA_HOME=$data ORVEK_BENCH_FIRST_FRAME=1 ORVEK_BENCH_COUNT_FRAMES=1 \
        "$ROOT/sim/with-services.sh" $CM_OPT -- /bin/sh -c \
        't=$(date +%s%N); echo "$$ $t" > "$0.tmp" && mv "$0.tmp" "$0"; ORVEK_BENCH_EXEC_NS=$t exec "$@"' \
        "$pidfile" $(program "$kind" "$case") > "$log" 2>&1 &
    bg=$!
    wait_lines "$log" 1 '^first-frame ' $bg 60 ||
        fail_run "$kind ($case) start (no first-frame line: does it call installBenchProbe?)" "$log"
    local pid exec_ns ff
    read -r pid exec_ns < "$pidfile"
    ff=$(grep -m1 '^first-frame ' "$log")
    sleep_until "$exec_ns" "$at_a"; kill -USR1 "$pid"
    wait_lines "$log" 1 '^frames ' $bg 10 || fail_run "$kind ($case) report" "$log"
    sleep_until "$exec_ns" "$at_b"; kill -USR1 "$pid"
    wait_lines "$log" 2 '^frames ' $bg 10 || fail_run "$kind ($case) report" "$log"
    kill -TERM "$pid"
    wait $bg
    local a b
    a=$(grep '^frames ' "$log" | sed -n 1p)
    b=$(grep '^frames ' "$log" | sed -n 2p)
    printf 'timed\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$kind" "$case" \
        "$(field "$ff" '')" "$(field "$ff" vmhwm_kb)" "$(field "$ff" cpu_ms)" \
        "$(field "$a" '')" "$(field "$a" t_ms)" "$(field "$a" cpu_ms)" \
        "$(field "$b" '')" "$(field "$b" t_ms)" "$(field "$b" cpu_ms)" "$(field "$b" vmhwm_kb)" >> "$RESULTS"
    rm -rf "$data"
    printf '  %-8s %-5s #%s: first frame %s ms\n' "$kind" "$case" "$n" "$(field "$ff" '')"
}

# One callgrind run to the first frame. Appends "instr kind case Ir".
callgrind_run() {
    local kind=$1 case=$2 n=$3
    local log=$OUT/cg-$kind-$case-$n.log cg=$OUT/cg-$kind-$case-$n.out data ir
    data=$(fresh_data "$case")
    # shellcheck disable=SC2046
    XDG_DATA_HOME=$data ORVEK_BENCH_EXIT_AT_FIRST_FRAME=1 \
        "$ROOT/sim/with-services.sh" $CM_OPT -- \
        valgrind --tool=callgrind --callgrind-out-file="$cg" $(program "$kind" "$case") > "$log" 2>&1
    grep -q '^first-frame ' "$log" || fail_run "callgrind $kind ($case)" "$log"
    ir=$(sed -n 's/^summary: *//p' "$cg" | awk '{print $1}')
    [ -n "$ir" ] || fail_run "callgrind $kind ($case): no summary in $cg" "$log"
    printf 'instr\t%s\t%s\t%s\n' "$kind" "$case" "$ir" >> "$RESULTS"
    rm -rf "$data"
    printf '  %-8s %-5s #%s: %s instructions\n' "$kind" "$case" "$n" "$ir"
}

# Warm the caches (page cache, fontconfig, QML disk cache) before measuring.
warm_up() {
    local kind data
    for kind in floor mandated shell; do
        data=$(fresh_data idle)
        # shellcheck disable=SC2046
        XDG_DATA_HOME=$data ORVEK_BENCH_EXIT_AT_FIRST_FRAME=1 \
            "$ROOT/sim/with-services.sh" $CM_OPT -- $(program $kind idle) > "$OUT/warm-$kind.log" 2>&1 \
            || fail_run "warm-up $kind" "$OUT/warm-$kind.log"
        rm -rf "$data"
    done
}

start=$(date +%s)
load0=$(cut -d' ' -f1-3 /proc/loadavg)
echo "Results and logs in $OUT"
echo "Warming up"
warm_up
echo "Idle, no task due (floors without animation); reports at ${IDLE_A}s and ${IDLE_B}s"
for n in $(seq "$RUNS"); do
    for kind in floor mandated shell; do timed_run $kind idle "$IDLE_A" "$IDLE_B" "$n"; done
done
echo "Idle, one button pulsing (floors with one animation); reports at ${PULSE_A}s and ${PULSE_B}s"
for n in $(seq "$RUNS"); do
    for kind in floor mandated shell; do timed_run $kind pulse "$PULSE_A" "$PULSE_B" "$n"; done
done
if [ "$CALLGRIND" = 1 ]; then
    echo "Instructions to first frame (callgrind), idle case"
    for n in $(seq "$CG_RUNS"); do
        for kind in floor mandated shell; do callgrind_run $kind idle "$n"; done
    done
fi
echo "Elapsed: $(( $(date +%s) - start )) s; load average $(cut -d' ' -f1-3 /proc/loadavg) (at start: $load0)"
echo

/usr/bin/python3 - "$RESULTS" "$IDLE_B" <<'EOF'
import statistics
import sys

rows = [line.rstrip('\n').split('\t') for line in open(sys.argv[1], encoding='utf-8')]
late_s = sys.argv[2]

def med(values):
    return statistics.median(values) if values else float('nan')

def timed(kind, case):
    out = []
    for r in rows:
        if r[0] != 'timed' or r[1] != kind or r[2] != case:
            continue
        ff_ms, ff_hwm, ff_cpu, fa, ta, ca, fb, tb, cb, hwm = map(float, r[3:])
        dt = (tb - ta) / 1000.0
        out.append({'ff_ms': ff_ms, 'ff_cpu': ff_cpu, 'ff_mb': ff_hwm / 1024, 'late_mb': hwm / 1024,
                    'fps': (fb - fa) / dt, 'cpu_pct': 100 * (cb - ca) / (tb - ta)})
    return out

def m(kind, case, key):
    return med([r[key] for r in timed(kind, case)])

def instr(kind, case):
    return med([float(r[3]) for r in rows if r[0] == 'instr' and r[1] == kind and r[2] == case])

def verdict(ok):
    return 'ok' if ok else 'OVER'

lines = []
def row(name, floor, mandated, shell, unit, vs_floor, vs_mandated, target):
    lines.append(f'{name:<44} {floor:>9.{unit}f} {mandated:>9.{unit}f} {shell:>9.{unit}f} '
                 f'{vs_floor:>8} {vs_mandated:>9}  {target}')

def three(case, key):
    return m('floor', case, key), m('mandated', case, key), m('shell', case, key)

def ratio(a, b):
    return f'{a / b:.2f}x' if b else ''

# Goals against the mandated floor; the empty floor's old goals in brackets.
lines.append(f'{"median":<44} {"floor":>9} {"mandated":>9} {"shell":>9} {"/floor":>8} {"/mandated":>9}  goal')
for case, label in (('idle', 'idle, no task'), ('pulse', 'idle, pulsing')):
    f, d, s = three(case, 'ff_ms')
    row(f'exec to first frame, ms ({label})', f, d, s, 1, ratio(s, f), ratio(s, d),
        f'<= 1.3x mandated  {verdict(s <= 1.3 * d)}  (<= 1.5x floor  {verdict(s <= 1.5 * f)})')
f, d, s = three('idle', 'ff_cpu')
row('CPU time to first frame, ms (idle, no task)', f, d, s, 1, ratio(s, f), ratio(s, d), '')
fi, di, si = instr('floor', 'idle'), instr('mandated', 'idle'), instr('shell', 'idle')
if si == si:
    row('instructions to first frame, M', fi / 1e6, di / 1e6, si / 1e6, 1, ratio(si, fi), ratio(si, di),
        f'<= 1.3x mandated  {verdict(si <= 1.3 * di)}  (<= 1.5x floor  {verdict(si <= 1.5 * fi)})')
for case, label in (('idle', 'idle, no task'), ('pulse', 'idle, pulsing')):
    f, d, s = three(case, 'ff_mb')
    row(f'VmHWM at first frame, MiB ({label})', f, d, s, 1, f'{s - f:+.1f}', f'{s - d:+.1f}',
        f'<= mandated +8  {verdict(s - d <= 8)}  (<= floor +15  {verdict(s - f <= 15)})')
f, d, s = three('idle', 'late_mb')
row(f'VmHWM after {late_s} s, MiB (idle, no task)', f, d, s, 1, f'{s - f:+.1f}', f'{s - d:+.1f}',
    f'<= mandated +8  {verdict(s - d <= 8)}  (<= floor +15  {verdict(s - f <= 15)})')
f, d, s = three('idle', 'fps')
row('frames/s (idle, no task)', f, d, s, 2, '', '', f'== 0  {verdict(s == 0)}')
f, d, s = three('idle', 'cpu_pct')
row('CPU % of a core (idle, no task)', f, d, s, 2, ratio(s, f), ratio(s, d), '')
f, d, s = three('pulse', 'fps')
row('frames/s (idle, pulsing)', f, d, s, 1, ratio(s, f), ratio(s, d), f'~60  {verdict(54 <= s <= 66)}')
f, d, s = three('pulse', 'cpu_pct')
row('CPU % of a core (idle, pulsing)', f, d, s, 1, ratio(s, f), ratio(s, d),
    f'<= 1.5x floor  {verdict(f and s <= 1.5 * f)}')
print('\n'.join(lines))
EOF
