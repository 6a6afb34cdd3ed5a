#!/usr/bin/python3
'''The Wi-Fi page's cost, on fresh simulated services (bench/wifi.sh).

1. The page open and connected, idle for IDLE_S seconds: the D-Bus messages
   the page's process sends (dbus-monitor on the private bus; target: none,
   as the connected panel requests no scan) and frames/s (target 0).
2. The lists view with a scan of 300 access points: how long the list's
   rebuild takes and the frame after it (target: under one frame, 16.7 ms),
   and frames/s while idle on the lists view (the loading spinner aside).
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
NM_BUS = 'org.freedesktop.NetworkManager'
MOCK_IFACE = 'org.freedesktop.DBus.Mock'
DEVICE_IFACE = 'org.freedesktop.NetworkManager.Device'


class Page:
    '''bench-wifi under the frame probe; SIGUSR1 makes it report frames.'''

    def __init__(self, binary):
        env = dict(os.environ, QT_QPA_PLATFORM='offscreen', QT_QUICK_BACKEND='software',
                   ORVEK_BENCH_COUNT_FRAMES='1')
        self.log = tempfile.NamedTemporaryFile(prefix='orvek-wifi-bench-', suffix='.log', delete=False)
        self.proc = subprocess.Popen([binary], env=env, stdout=subprocess.DEVNULL, stderr=self.log)
        self.reports = 0

    def lines(self, prefix):
        with open(self.log.name, encoding='utf-8', errors='replace') as f:
            return [l for l in f if l.startswith(prefix)]

    def report(self):
        self.proc.send_signal(signal.SIGUSR1)
        self.reports += 1
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            lines = self.lines('frames ')
            if len(lines) >= self.reports:
                m = re.match(r'frames (\d+) t_ms=([\d.]+) cpu_ms=([\d.]+)', lines[self.reports - 1])
                return int(m.group(1)), float(m.group(2)), float(m.group(3))
            time.sleep(0.02)
        raise RuntimeError('the page did not report its frames')

    def stop(self):
        self.proc.terminate()
        self.proc.wait(timeout=10)
        os.unlink(self.log.name)


def unique_name_of(bus, pid):
    for name in bus.list_names():
        if name.startswith(':'):
            try:
                if bus.call_blocking('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus',
                                     'GetConnectionUnixProcessID', 's', [name]) == pid:
                    return name
            except dbus.exceptions.DBusException:
                pass
    return None


def wait_for(predicate, timeout, what):
    deadline = time.monotonic() + timeout
    while not predicate():
        if time.monotonic() > deadline:
            raise RuntimeError('timed out waiting for ' + what)
        time.sleep(0.1)


def sent_messages(monitor_log, sender):
    '''Members of the messages the sender sent, with counts.'''
    counts = {}
    with open(monitor_log, encoding='utf-8', errors='replace') as f:
        for line in f:
            if f'sender={sender} ' in line:
                m = re.search(r'member=(\S+)', line)
                member = m.group(1) if m else '(reply or error)'
                counts[member] = counts.get(member, 0) + 1
    return counts


def monitored(bus_address, seconds, page):
    '''Frames and the page's D-Bus messages over `seconds`.'''
    log = tempfile.NamedTemporaryFile(prefix='orvek-wifi-monitor-', suffix='.log', delete=False).name
    with open(log, 'w', encoding='utf-8') as out:
        monitor = subprocess.Popen(['dbus-monitor', '--address', bus_address], stdout=out, stderr=subprocess.DEVNULL)
    time.sleep(1)
    f0, t0, c0 = page.report()
    time.sleep(seconds)
    f1, t1, c1 = page.report()
    monitor.terminate()
    monitor.wait()
    return (f1 - f0) * 1000 / (t1 - t0), c1 - c0, log


def main():
    p = argparse.ArgumentParser()
    p.add_argument('--build', default=os.path.join(ROOT, 'build'))
    p.add_argument('--quick', action='store_true')
    args = p.parse_args()
    idle_s = 10 if args.quick else 60
    binary = os.path.join(args.build, 'bench', 'bench-wifi')
    address = os.environ['DBUS_SYSTEM_BUS_ADDRESS']
    bus = dbus.bus.BusConnection(address)

    # 1. Connected (the services were started with --connected).
    page = Page(binary)
    try:
        wait_for(lambda: unique_name_of(bus, page.proc.pid), 20, 'the page on the bus')
        sender = unique_name_of(bus, page.proc.pid)
        time.sleep(5)
        fps, cpu, log = monitored(address, idle_s, page)
        counts = sent_messages(log, sender)
        os.unlink(log)
        print(f'connected, idle {idle_s} s: {fps:.3f} frames/s (target 0), CPU {cpu:.0f} ms, '
              f'D-Bus messages sent: {sum(counts.values())} {counts or ""} (target 0)')
    finally:
        page.stop()

    # 2. Lists view: disconnect, add 300 access points, open the page afresh.
    root = bus.get_object(NM_BUS, '/org/freedesktop', introspect=False)
    devices = bus.get_object(NM_BUS, '/org/freedesktop/NetworkManager', introspect=False).Get(
        'org.freedesktop.NetworkManager', 'AllDevices', dbus_interface='org.freedesktop.DBus.Properties')
    bus.get_object(NM_BUS, devices[0], introspect=False).Disconnect(dbus_interface=DEVICE_IFACE)
    for i in range(300):
        root.SimAddAccessPoint(dbus.ByteArray(f'Bench-{i:03d}'.encode()), dbus.Byte(i % 101), '',
                               dbus.UInt32(2412 + 5 * (i % 13)), '', dbus_interface=MOCK_IFACE)
    page = Page(binary)
    try:
        wait_for(lambda: any(int(re.search(r'rows=(\d+)', l).group(1)) >= 300 for l in page.lines('rebuild ')),
                 30, 'a list of 300 access points')
        wait_for(lambda: page.lines('frame-after-rebuild '), 10, 'the frame after the rebuild')
        time.sleep(3)
        rebuilds = [(int(re.search(r'rows=(\d+)', l).group(1)), int(re.search(r'reset_us=(\d+)', l).group(1)))
                    for l in page.lines('rebuild ')]
        frames = [int(re.search(r'us=(\d+)', l).group(1)) for l in page.lines('frame-after-rebuild ')]
        big = [r for r in rebuilds if r[0] >= 300]
        print(f'300 access points: {len(big)} rebuilds of {big[0][0]} rows, model reset '
              f'{max(r[1] for r in big) / 1000:.2f} ms at most; frame after a rebuild {max(frames) / 1000:.2f} ms '
              f'at most (target < 16.7 ms)')
        fps, cpu, log = monitored(address, min(idle_s, 20), page)
        sender = unique_name_of(bus, page.proc.pid)
        counts = sent_messages(log, sender)
        os.unlink(log)
        print(f'lists view, idle: {fps:.2f} frames/s, CPU {cpu:.0f} ms, D-Bus messages sent: {counts} '
              f'(only RequestScan expected)')
    finally:
        page.stop()
    return 0


if __name__ == '__main__':
    sys.exit(main())
