'''The private system bus both fixtures start, and how their children die with them.

sim/services.py (the simulated services) and sim/real_networkmanager.py (the
real NetworkManager) each run a dbus-daemon of type system with an allow-all
policy, never the machine's bus; only where it listens differs.
'''

import ctypes
import os
import signal
import subprocess

import dbus.bus

CONFIG = '''<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>{listen}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
'''
# No <servicedir>: nothing is ever D-Bus activated; calls to absent services
# fail at once.

# Loaded once: a child must not load libraries between fork and exec.
LIBC = ctypes.CDLL('libc.so.6', use_errno=True)


def die_with_parent():
    '''For preexec_fn: the child gets SIGTERM when the thread that started it
    ends, even by SIGKILL.'''
    LIBC.prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


def adopt_orphans():
    '''Orphaned descendants (a mock a driver restarted, what a command left
    running) become our children, so that stopping can end them.'''
    LIBC.prctl(36, 1)  # PR_SET_CHILD_SUBREAPER


def child_pids():
    me = os.getpid()
    pids = []
    for entry in os.listdir('/proc'):
        if not entry.isdigit():
            continue
        try:
            with open(f'/proc/{entry}/stat', encoding='utf-8', errors='replace') as f:
                stat = f.read()
        except OSError:
            continue
        # The command name may hold spaces and parentheses; the parent pid follows the last ")".
        if int(stat.rsplit(')', 1)[1].split()[1]) == me:
            pids.append(int(entry))
    return pids


def start(config_path, listen, log_path):
    '''Writes the configuration to config_path and starts the daemon
    listening on `listen` (a D-Bus address such as unix:tmpdir=DIR), its
    messages to log_path. Returns (process, address, connection); the
    address is empty and the connection None when it did not start.'''
    with open(config_path, 'w', encoding='utf-8') as f:
        f.write(CONFIG.format(listen=listen))
    with open(log_path, 'wb') as log:
        proc = subprocess.Popen(  # pylint: disable=consider-using-with
            ['dbus-daemon', '--config-file=' + config_path, '--nofork', '--nopidfile', '--print-address=1'],
            stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, stderr=log, preexec_fn=die_with_parent)
    address = proc.stdout.readline().decode().strip()
    return proc, address, dbus.bus.BusConnection(address) if address else None
