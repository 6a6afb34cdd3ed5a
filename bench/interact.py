#!/usr/bin/python3
'''The shell's interactions, each from its input event to the first frame
that shows its result (bench/interact.sh; bench-interact does the driving).

Every run starts the shell afresh on fresh simulated services, so each run
sees every first opening. Timed runs give CPU time, frames and the longest
frame; callgrind runs (collection on only from each event to its first frame)
give instructions. A memory tour visits every settings page N times.
'''

import argparse
import collections
import glob
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
FIRST_FRAME_GOAL_MS = 25.0
FRAME_GOAL_MS = 8.0
WAITING_GOAL_PCT = 10.0
# A peer's signal ("peer" phase): no frame of the GUI thread above this.
PEER_FRAME_GOAL_MS = 50.0


def setup_dir(out, name, survey):
    d = os.path.join(out, name)
    os.makedirs(os.path.join(d, 'data', 'bench-interact'))
    if survey:
        with open(os.path.join(d, 'data', 'bench-interact', 'shared_preferences.json'), 'w') as f:
            json.dump({'survey_at': 1}, f)
    key = os.path.join(d, 'key.pem')
    subprocess.run(f'openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 2>/dev/null'
                   f' | openssl pkey -pubout -out {key}', shell=True, check=True)
    with open(os.path.join(d, 'device.conf'), 'w') as f:
        f.write('access_code=123456\ncloud_public_key=key.pem\n')
    return d


def run(binary, out, name, mode, extra=(), callgrind=False, survey=False, timeout=900):
    d = setup_dir(out, name, survey)
    env = dict(os.environ, QT_QPA_PLATFORM='offscreen', QT_QUICK_BACKEND='software',
               XDG_DATA_HOME=os.path.join(d, 'data'), ORVEK_DEVICE_SETTINGS=os.path.join(d, 'device.conf'))
    cmd = [binary, mode, *extra]
    if callgrind:
        cmd = ['valgrind', '--tool=callgrind', '--collect-atstart=no',
               f'--callgrind-out-file={d}/cg.out', *cmd]
    full = [os.path.join(ROOT, 'sim', 'with-services.sh'), '--', *cmd]
    with open(os.path.join(d, 'stdout'), 'w') as so, open(os.path.join(d, 'stderr'), 'w') as se:
        rc = subprocess.run(full, env=env, stdout=so, stderr=se, timeout=timeout).returncode
    if rc != 0:
        sys.exit(f'{name}: bench-interact failed ({rc}); see {d}/stderr')
    return d


def tagged_lines(d, tag):
    """The bench's lines that start with `tag`: (name, {key: value})."""
    rows = []
    for line in open(os.path.join(d, 'stdout'), encoding='utf-8', errors='replace'):
        if line.startswith(tag + ' '):
            parts = line.split()
            rows.append((parts[1].replace('_', ' '), dict(p.split('=', 1) for p in parts[2:])))
    return rows


def interactions(d):
    return tagged_lines(d, 'interaction')


def waitings(d):
    return tagged_lines(d, 'waiting')


def instructions(d):
    '''label -> [Ir] from the dumps made at each first frame.'''
    out = collections.defaultdict(list)
    for path in sorted(glob.glob(os.path.join(d, 'cg.out*')), key=lambda p: [int(x) for x in re.findall(r'\d+', p)]):
        label, total = None, None
        with open(path, encoding='utf-8', errors='replace') as f:
            for line in f:
                if line.startswith('desc: Trigger: Client Request: '):
                    label = line.split(': ', 3)[-1].strip()
                elif line.startswith('totals:') or line.startswith('summary:'):
                    total = int(line.split()[1])
        if label and total is not None:
            out[label].append(total)
    return out


def fmt(values, digits=1):
    if not values:
        return 'n/a'
    med, top = statistics.median(values), max(values)
    return f'{med:.{digits}f} ({top:.{digits}f})'


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--runs', type=int, default=5)
    ap.add_argument('--cg-runs', type=int, default=None)
    ap.add_argument('--no-callgrind', action='store_true')
    ap.add_argument('--tour', type=int, default=10, help='memory tour: visits of every page (0: none)')
    ap.add_argument('--build', default=os.path.join(ROOT, 'build'))
    ap.add_argument('--out', default=None)
    ap.add_argument('--phases', default='settings,survey',
                    help='comma-separated: settings, survey, peer (the pairing page under oversized signals)')
    ap.add_argument('--report', metavar='DIR', help='no runs: the table from the run folders under DIR '
                                                      '(and one level further down)')
    args = ap.parse_args()
    binary = os.path.join(args.build, 'bench', 'bench-interact')
    out = args.out or (args.report if args.report else tempfile.mkdtemp(prefix='orvek-interact.'))
    os.makedirs(out, exist_ok=True)
    cg_runs = 0 if args.no_callgrind else (args.runs if args.cg_runs is None else args.cg_runs)
    phases = args.phases.split(',')
    print(f'Results and logs in {out}', flush=True)

    timed_dirs, cg_dirs, tour_dir = [], [], None
    if args.report:
        # Only the table, from the folders of earlier runs.
        for d in sorted(glob.glob(os.path.join(args.report, '*'))) + sorted(glob.glob(os.path.join(args.report, '*', '*'))):
            if not os.path.isfile(os.path.join(d, 'stdout')):
                continue
            name = os.path.basename(d)
            if name == 'tour':
                tour_dir = d
            elif name.startswith('cg-'):
                cg_dirs.append(d)
            else:
                timed_dirs.append(d)
    else:
        for n in range(1, args.runs + 1):
            for phase in phases:
                timed_dirs.append(run(binary, out, f'{phase}-{n}', phase, survey=phase == 'survey'))
                print(f'run {n} {phase}: done', flush=True)
        for n in range(1, cg_runs + 1):
            for phase in phases:
                cg_dirs.append(run(binary, out, f'cg-{phase}-{n}', phase, callgrind=True, survey=phase == 'survey',
                                   timeout=3600))
                print(f'callgrind run {n} {phase}: done', flush=True)
        if args.tour:
            tour_dir = run(binary, out, 'tour', 'tour', extra=[str(args.tour)])

    timed = collections.defaultdict(list)   # label -> [fields] over runs and occurrences
    waits = collections.defaultdict(list)
    order = []
    for d in timed_dirs:
        for label, fields in interactions(d):
            if label not in timed:
                order.append(label)
            timed[label].append(fields)
        for label, fields in waitings(d):
            waits[label].append(fields)
    instr = collections.defaultdict(list)
    for d in cg_dirs:
        for label, values in instructions(d).items():
            instr[label.replace('_', ' ')].extend(values)
    tour = None
    if tour_dir:
        rss = {}
        for line in open(os.path.join(tour_dir, 'stdout')):
            m = re.match(r'rss tour=(\d+) kb=(\d+)', line)
            if m:
                rss[int(m.group(1))] = int(m.group(2)) / 1024
        tour = rss or None

    lines = ['| interaction | CPU to first frame, ms | instructions, M | pressed look next frame | frames after | '
             'longest frame after, ms | goal (25 ms, 8 ms) |',
             '| --- | ---: | ---: | :---: | ---: | ---: | --- |']
    for label in order:
        rows = timed[label]
        cpu = [float(r['cpu_ms']) for r in rows]
        longest = [float(r['longest_ms']) for r in rows]
        frames = [float(r['frames']) for r in rows]
        press = [r['press_frame'] for r in rows]
        pressed = '-' if all(p == '-' for p in press) else f'{sum(p == "1" for p in press)}/{len(press)}'
        ir = [v / 1e6 for v in instr.get(label, [])]
        ok = max(cpu) <= FIRST_FRAME_GOAL_MS and max(longest) <= FRAME_GOAL_MS and pressed in ('-', f'{len(press)}/{len(press)}')
        lines.append(f'| {label} | {fmt(cpu)} | {fmt(ir)} | {pressed} | {fmt(frames, 0)} | {fmt(longest, 2)} | '
                     f'{"met" if ok else "OVER"} |')
    peer = [label for label in order if label.startswith('AvailableScales')]
    if peer:
        lines.append('')
        lines.append('| peer signal | GUI thread, longest frame, ms | longest gap between frames (wall), ms | '
                     'goal (50 ms) |')
        lines.append('| --- | ---: | ---: | --- |')
        for label in peer:
            worst = [float(r['worst_ms']) for r in timed[label]]
            gap = [float(r['worst_wall_ms']) for r in timed[label]]
            lines.append(f'| {label} | {fmt(worst, 2)} | {fmt(gap)} | '
                         f'{"met" if max(worst) <= PEER_FRAME_GOAL_MS else "OVER"} |')
    lines.append('')
    lines.append('| waiting | CPU, % of one core | frames/s | goal (10 %) |')
    lines.append('| --- | ---: | ---: | --- |')
    for label, rows in waits.items():
        pct = [float(r['cpu_pct']) for r in rows]
        fps = [float(r['fps']) for r in rows]
        lines.append(f'| {label} | {fmt(pct)} | {fmt(fps)} | {"met" if max(pct) <= WAITING_GOAL_PCT else "OVER"} |')
    if tour:
        first, last = tour.get(1), tour.get(max(tour))
        lines.append('')
        lines.append(f'Memory tour: VmRSS {first:.1f} MiB after the first tour, {last:.1f} MiB after tour '
                     f'{max(tour)} ({last - first:+.1f} MiB; goal within 3 MiB: '
                     f'{"met" if abs(last - first) <= 3 else "OVER"}); every tour: '
                     + ', '.join(f'{tour[k]:.1f}' for k in sorted(tour)))
    text = '\n'.join(lines)
    with open(os.path.join(out, 'table.md'), 'w') as f:
        f.write(text + '\n')
    print(text)


if __name__ == '__main__':
    main()
