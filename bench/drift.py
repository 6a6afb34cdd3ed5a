#!/usr/bin/python3
'''The shell's resident memory over a long idle stretch with health signals.

Run on fresh simulated services (it starts them itself):

    bench/drift.sh [--quick] [--build DIR] [--shell PATH]

The shell sits on the home screen with nothing due while the stand-in sends
a ScaleHealth signal every 100 ms, alternating "idle" and "unpaired" so that
each one changes the scale indicator. After a warm-up minute, VmRSS is read
every 10 s for 10 minutes. Target: the last reading at most 2 MiB above the
first (a leak of even a few bytes per signal shows over 6,000 signals).
'''

import argparse
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
CM = os.path.join(ROOT, 'sim', 'orvek-cm')


def status_kb(pid, key):
    with open(f'/proc/{pid}/status', encoding='ascii') as f:
        for line in f:
            if line.startswith(key + ':'):
                return int(line.split()[1])
    return -1


def main():
    p = argparse.ArgumentParser()
    p.add_argument('--build', default=os.path.join(ROOT, 'build'))
    p.add_argument('--shell', help='another shell binary')
    p.add_argument('--quick', action='store_true', help='short windows, to check the script')
    args = p.parse_args()
    warm_s, window_s, step_s = (10, 30, 5) if args.quick else (60, 600, 10)
    binary = args.shell or os.path.join(args.build, 'src', 'orvek-shell')

    data_home = tempfile.mkdtemp(prefix='orvek-drift-')
    # ORVEK_WINDOWED: the 1280x800 window of the other benchmarks.
    env = dict(os.environ, QT_QPA_PLATFORM='offscreen', QT_QUICK_BACKEND='software',
               XDG_DATA_HOME=data_home, ORVEK_WINDOWED='1')
    log = tempfile.NamedTemporaryFile(prefix='orvek-drift-', suffix='.log', delete=False)
    shell = subprocess.Popen([binary], env=env, stdout=subprocess.DEVNULL, stderr=log)
    # One more second of signals than the run needs, so none is missing at the end.
    flood = subprocess.Popen([CM, 'flood', 'ScaleHealth', '--code', '1,4', '--rate', '10',
                              '--seconds', str(warm_s + window_s + 1), '--wait'])
    start = time.monotonic()
    samples = []
    try:
        time.sleep(warm_s)
        while True:
            t = time.monotonic() - start
            if shell.poll() is not None:
                print(f'drift: the shell ended (status {shell.returncode}); log {log.name}', file=sys.stderr)
                return 1
            samples.append((t, status_kb(shell.pid, 'VmRSS')))
            print(f'  t={t:6.1f} s  VmRSS {samples[-1][1]} kB', flush=True)
            if t >= warm_s + window_s - 0.5:
                break
            time.sleep(max(0.0, start + warm_s + len(samples) * step_s - time.monotonic()))
        hwm = status_kb(shell.pid, 'VmHWM')
    finally:
        shell.terminate()
        shell.wait(timeout=10)
        flood.wait(timeout=30)

    first, last = samples[0][1], samples[-1][1]
    low, high = min(s[1] for s in samples), max(s[1] for s in samples)
    drift = (last - first) / 1024
    print(f'health signal every 100 ms; VmRSS from {samples[0][0]:.0f} s to {samples[-1][0]:.0f} s after start:')
    print(f'  first {first / 1024:.1f} MiB, last {last / 1024:.1f} MiB, range {low / 1024:.1f}-{high / 1024:.1f} MiB, '
          f'VmHWM {hwm / 1024:.1f} MiB')
    print(f'  drift {drift:+.2f} MiB over {(samples[-1][0] - samples[0][0]) / 60:.1f} min '
          f'(target < 2 MiB: {"ok" if drift < 2 else "OVER"})')
    return 0


if __name__ == '__main__':
    sys.exit(main())
