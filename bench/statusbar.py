#!/usr/bin/python3
'''The status bar's cost: idle, and under a flood of health signals.

Run on fresh simulated services (it starts them itself):

    bench/statusbar.sh [--quick] [--build DIR]

1. Idle on the home screen, nothing due, no health signal: frames/s and the
   D-Bus messages the shell sends over IDLE_S seconds (dbus-monitor on the
   private bus). Targets: 0 frames/s, 0 messages.
2. Flood: the stand-in sends ScaleHealth at FLOOD_RATE signals/s for FLOOD_S
   seconds, alternating "idle" (green) and "unpaired" (red) so that nearly
   every signal changes the scale indicator. Targets: at most one repaint per
   frame (<= ~60 frames/s), the shell keeps up (its CPU time stops growing
   within a second of the flood's end) and its resident memory is back to
   its level before the flood within 5 s.
'''

import argparse
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

import dbus

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
CM = os.path.join(ROOT, 'sim', 'orvek-cm')


def rss_kb(pid):
    with open(f'/proc/{pid}/status', encoding='ascii') as f:
        for line in f:
            if line.startswith('VmRSS:'):
                return int(line.split()[1])
    return -1


class Shell:
    '''The shell under the frame-counting probe; SIGUSR1 makes it report.'''

    def __init__(self, binary, data_home):
        # ORVEK_WINDOWED: the 1280x800 window of the earlier figures.
        env = dict(os.environ, QT_QPA_PLATFORM='offscreen', QT_QUICK_BACKEND='software',
                   ORVEK_BENCH_COUNT_FRAMES='1', XDG_DATA_HOME=data_home, ORVEK_WINDOWED='1')
        self.log = tempfile.NamedTemporaryFile(prefix='orvek-statusbar-', suffix='.log', delete=False)
        self.proc = subprocess.Popen([binary], env=env, stdout=subprocess.DEVNULL, stderr=self.log)
        self.reports = 0

    def report(self):
        '''(frames, t_ms, cpu_ms) as the probe prints them.'''
        self.proc.send_signal(signal.SIGUSR1)
        self.reports += 1
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            with open(self.log.name, encoding='utf-8', errors='replace') as f:
                lines = [l for l in f if l.startswith('frames ')]
            if len(lines) >= self.reports:
                m = re.match(r'frames (\d+) t_ms=([\d.]+) cpu_ms=([\d.]+)', lines[self.reports - 1])
                return int(m.group(1)), float(m.group(2)), float(m.group(3))
            time.sleep(0.02)
        raise RuntimeError('the shell did not report its frames')

    def stop(self):
        self.proc.terminate()
        self.proc.wait(timeout=10)


def unique_name_of(bus, pid):
    for name in bus.list_names():
        if not name.startswith(':'):
            continue
        try:
            owner_pid = bus.call_blocking('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus',
                                          'GetConnectionUnixProcessID', 's', [name])
            if owner_pid == pid:
                return name
        except dbus.exceptions.DBusException:
            pass
    return None


def count_sent(monitor_log, sender):
    with open(monitor_log, encoding='utf-8', errors='replace') as f:
        return sum(1 for line in f if f'sender={sender} ' in line)


def main():
    p = argparse.ArgumentParser()
    p.add_argument('--build', default=os.path.join(ROOT, 'build'))
    p.add_argument('--quick', action='store_true', help='short windows, to check the script')
    args = p.parse_args()
    idle_s, flood_rate, flood_s = (10, 1000, 3) if args.quick else (60, 1000, 10)
    binary = os.path.join(args.build, 'src', 'orvek-shell')
    address = os.environ['DBUS_SYSTEM_BUS_ADDRESS']
    bus = dbus.bus.BusConnection(address)
    data_home = tempfile.mkdtemp(prefix='orvek-statusbar-data-')

    shell = Shell(binary, data_home)
    try:
        # Settle: first frames, libnm's and the stand-in's start-up.
        deadline = time.monotonic() + 20
        sender = None
        while sender is None and time.monotonic() < deadline:
            time.sleep(0.2)
            sender = unique_name_of(bus, shell.proc.pid)
        if sender is None:
            raise RuntimeError('the shell did not connect to the bus')
        time.sleep(5)

        # 1. Idle.
        monitor_log = os.path.join(data_home, 'monitor.log')
        with open(monitor_log, 'w', encoding='utf-8') as out:
            monitor = subprocess.Popen(['dbus-monitor', '--address', address], stdout=out,
                                       stderr=subprocess.DEVNULL)
        time.sleep(1)
        f0, t0, c0 = shell.report()
        time.sleep(idle_s)
        f1, t1, c1 = shell.report()
        monitor.terminate()
        monitor.wait()
        idle_fps = (f1 - f0) * 1000 / (t1 - t0)
        sent = count_sent(monitor_log, sender)
        print(f'idle: {f1 - f0} frames in {(t1 - t0) / 1000:.1f} s = {idle_fps:.3f} frames/s '
              f'(target 0; the clock may change once a minute), CPU {c1 - c0:.0f} ms, '
              f'D-Bus messages sent by the shell: {sent} (target 0)')

        # 2. Flood.
        rss_before = rss_kb(shell.proc.pid)
        f0, t0, c0 = shell.report()
        subprocess.run([CM, 'flood', 'ScaleHealth', '--code', '1,4', '--rate', str(flood_rate),
                        '--seconds', str(flood_s), '--wait'], check=True)
        f1, t1, c1 = shell.report()
        rss_end = rss_kb(shell.proc.pid)
        time.sleep(1)
        f2, t2, c2 = shell.report()
        time.sleep(4)
        rss_after = rss_kb(shell.proc.pid)
        fps = (f1 - f0) * 1000 / (t1 - t0)
        print(f'flood: {flood_rate} ScaleHealth/s for {flood_s} s: {f1 - f0} frames in {(t1 - t0) / 1000:.1f} s '
              f'= {fps:.1f} frames/s (target <= ~60), CPU {c1 - c0:.0f} ms = {100 * (c1 - c0) / (t1 - t0):.0f} % '
              f'of a core')
        print(f'after the flood: CPU {c2 - c1:.0f} ms in the next {(t2 - t1) / 1000:.1f} s (keeps up: small), '
              f'{f2 - f1} frames')
        print(f'resident memory: {rss_before} kB before, {rss_end} kB at the end, {rss_after} kB 5 s later '
              f'(target: back to its level, +{rss_after - rss_before} kB)')
    finally:
        shell.stop()
    return 0


if __name__ == '__main__':
    sys.exit(main())
