#!/usr/bin/python3
'''Debian's NetworkManager, isolated, for one command.

    sim/with-real-networkmanager.sh [options] [--] command [args...]

Starts a private system bus (a dbus-daemon of our own, its socket in a fresh
temporary directory), a network and mount namespace held by a small process
(tmpfs on /run, a fresh read-only sysfs, the daemon's state and run folders
bound to the temporary directory), and /usr/sbin/NetworkManager inside it with
a configuration of its own. Then it runs the command with
DBUS_SYSTEM_BUS_ADDRESS pointing at the private bus, stops everything and
exits with the command's exit code; 125 when the fixture could not start.

The daemon never sees the machine's interfaces, bus or configuration, and
nothing of it outlives the run: its processes and the command are our
children (and die with us, even when we are killed), its mounts and
interfaces live in the namespace, which goes with its last process, and the
temporary directory is removed (a killed fixture's by the next one).

The command gets (besides DBUS_SYSTEM_BUS_ADDRESS):
  ORVEK_REAL_NM_NETNS_PID   a process inside the namespace, for
                            "nsenter -t PID -n [-m] ..." (stays while the
                            daemon is stopped and started again)
  ORVEK_REAL_NM_PID         the daemon's PID at start ("real-nm pid" after a
                            restart)
  ORVEK_REAL_NM_KEYFILES    the folder the daemon keeps its profiles in
  ORVEK_REAL_NM_CONTROL     the fixture's control socket, for sim/real-nm
                            (stop and start the daemon)
  ORVEK_REAL_NM_DIR         the temporary directory (logs, configuration)
'''

import argparse
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

import dbus

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import private_bus  # noqa: E402  pylint: disable=wrong-import-position

NM_BINARY = '/usr/sbin/NetworkManager'
NM_BUS = 'org.freedesktop.NetworkManager'
NM_OBJ = '/org/freedesktop/NetworkManager'
PROPS_IFACE = 'org.freedesktop.DBus.Properties'
FAILED_TO_START = 125
# A loaded 2-core machine can be slow; a healthy start takes well under a second.
START_TIMEOUT_S = 60.0
STOP_TIMEOUT_S = 20.0
UNIX_PATH_MAX = 107
TMP_PREFIX = 'orvek-real-nm-'

NM_CONFIG = '''[main]
plugins=keyfile
auth-polkit=false
dns=none
rc-manager=unmanaged
hostname-mode=none
# No "Wired connection 1" profiles: veths made by a test stay idle.
no-auto-default=*

[keyfile]
path={keyfiles}

[connectivity]
enabled=false

[logging]
level={log_level}
'''

# Runs inside the new namespaces, then holds them until it is ended.
# $1: the state folder for /var/lib/NetworkManager; $2: an empty folder;
# $3: the run folder for /run/NetworkManager. A read-only sysfs also keeps
# the daemon from waiting for udev, which does not run in the namespace.
HOLDER_SCRIPT = '''set -e
mount -t tmpfs -o mode=0755,nosuid,nodev orvek-run /run
mkdir /run/NetworkManager
mount --bind "$3" /run/NetworkManager
mount -t sysfs -o ro,nosuid,nodev,noexec sysfs /sys
mount --bind "$1" /var/lib/NetworkManager
if [ -d /usr/lib/NetworkManager/system-connections ]; then
  mount --bind "$2" /usr/lib/NetworkManager/system-connections
fi
echo ready
exec sleep infinity
'''


class FixtureError(Exception):
    '''The fixture cannot start; the text says why.'''


def end_process(proc, timeout=STOP_TIMEOUT_S):
    '''SIGTERM, then SIGKILL after the time-out; reaps it.'''
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def is_fixture(pid):
    try:
        with open(f'/proc/{pid}/cmdline', 'rb') as f:
            return os.path.basename(__file__).encode() in f.read()
    except OSError:
        return False


def remove_stale_dirs():
    '''Removes the temporary directories of fixtures that were killed (SIGKILL,
    as a test time-out sends, leaves no time to clean up); their processes
    and namespaces went with them.'''
    parent = tempfile.gettempdir()
    for entry in os.listdir(parent):
        path = os.path.join(parent, entry)
        if not entry.startswith(TMP_PREFIX):
            continue
        try:
            with open(os.path.join(path, 'owner'), encoding='utf-8') as f:
                owner = int(f.read())
        except (OSError, ValueError):
            continue  # not one of ours, or one being made right now
        if not is_fixture(owner):
            shutil.rmtree(path, ignore_errors=True)


def tail(path, lines=25):
    try:
        with open(path, encoding='utf-8', errors='replace') as f:
            return ''.join(f.readlines()[-lines:])
    except OSError:
        return ''


class RealNetworkManager:  # pylint: disable=too-many-instance-attributes
    def __init__(self, args):
        self.args = args
        remove_stale_dirs()
        self.tmpdir = tempfile.mkdtemp(prefix=TMP_PREFIX)
        with open(os.path.join(self.tmpdir, 'owner'), 'w', encoding='utf-8') as f:
            f.write(str(os.getpid()))
        self.paths = {name: os.path.join(self.tmpdir, name) for name in (
            'bus.conf', 'bus', 'control', 'NetworkManager.conf', 'conf.d', 'keyfiles', 'state', 'run', 'empty',
            'NetworkManager.state', 'NetworkManager-intern.conf')}
        self.bus_proc = None
        self.holder = None
        self.daemon = None
        self.bus = None
        self.address = None
        self.lock = threading.Lock()
        self.control = None
        self.env = dict(os.environ)

    def log_path(self, name):
        folder = self.args.log_dir or self.tmpdir
        os.makedirs(folder, exist_ok=True)
        return os.path.join(folder, name + '.log')

    # --- the private bus -------------------------------------------------

    def start_bus(self):
        if self.tmpdir.startswith('/run/') or len(self.paths['bus']) > UNIX_PATH_MAX:
            raise FixtureError(f'temporary directory {self.tmpdir} is unusable (under /run, which the namespace '
                               'hides, or too long for a socket path); set TMPDIR')
        self.bus_proc, self.address, self.bus = private_bus.start(
            self.paths['bus.conf'], 'unix:path=' + self.paths['bus'], self.log_path('dbus-daemon'))
        if not self.address:
            raise FixtureError('dbus-daemon did not start: ' + tail(self.log_path('dbus-daemon')))
        self.env['DBUS_SYSTEM_BUS_ADDRESS'] = self.address

    # --- the namespace ---------------------------------------------------

    def start_namespace(self):
        for name in ('conf.d', 'keyfiles', 'state', 'run', 'empty'):
            os.makedirs(self.paths[name], mode=0o700, exist_ok=True)
        if not os.path.isdir('/var/lib/NetworkManager'):
            raise FixtureError('/var/lib/NetworkManager is missing: is the network-manager package installed?')
        argv = ['unshare', '--net', '--mount', '--propagation', 'private', '--',
                '/bin/sh', '-c', HOLDER_SCRIPT, 'orvek-netns', self.paths['state'], self.paths['empty'],
                self.paths['run']]
        errors = self.log_path('namespace')
        with open(errors, 'wb') as log:
            try:
                self.holder = subprocess.Popen(  # pylint: disable=consider-using-with
                    argv, stdout=subprocess.PIPE, stderr=log, stdin=subprocess.DEVNULL,
                    preexec_fn=private_bus.die_with_parent)
            except OSError as err:
                raise FixtureError(f'cannot run unshare: {err}') from err
        line = self.holder.stdout.readline().decode().strip()
        if line != 'ready':
            self.holder.wait()
            raise FixtureError('cannot make the network and mount namespace (unshare --net --mount, then mounting '
                               '/run, /sys and the state folder, was refused): ' + tail(errors).strip())

    # --- the daemon ------------------------------------------------------

    def write_config(self):
        with open(self.paths['NetworkManager.conf'], 'w', encoding='utf-8') as f:
            f.write(NM_CONFIG.format(keyfiles=self.paths['keyfiles'], log_level=self.args.log_level))

    def daemon_argv(self):
        return ['nsenter', '-t', str(self.holder.pid), '--net', '--mount', '--',
                self.args.networkmanager, '--no-daemon', '--debug',
                '--config=' + self.paths['NetworkManager.conf'],
                '--config-dir=' + self.paths['conf.d'],
                '--system-config-dir=' + self.paths['conf.d'],
                '--intern-config=' + self.paths['NetworkManager-intern.conf'],
                '--state-file=' + self.paths['NetworkManager.state']]

    def start_daemon(self):
        '''Starts the daemon and returns once it owns its name and has started up.'''
        if self.daemon is not None and self.daemon.poll() is None:
            raise FixtureError(f'NetworkManager is running (PID {self.daemon.pid})')
        if self.bus.name_has_owner(NM_BUS):
            raise FixtureError(f'{NM_BUS} already has an owner on the private bus')
        log_path = self.log_path('NetworkManager')
        with open(log_path, 'ab') as log:
            self.daemon = subprocess.Popen(  # pylint: disable=consider-using-with
                self.daemon_argv(), env=self.env, stdout=log, stderr=subprocess.STDOUT,
                stdin=subprocess.DEVNULL, preexec_fn=private_bus.die_with_parent)
        self.wait_for_startup(log_path)
        return self.daemon.pid

    def wait_for_startup(self, log_path):
        deadline = time.monotonic() + self.args.start_timeout
        while True:
            if self.daemon.poll() is not None:
                raise FixtureError(f'NetworkManager exited with {self.daemon.returncode}:\n' + tail(log_path))
            if time.monotonic() > deadline:
                raise FixtureError(f'NetworkManager did not start within {self.args.start_timeout:g} s:\n'
                                   + tail(log_path))
            if self.bus.name_has_owner(NM_BUS) and not self.starting_up():
                return
            time.sleep(0.05)

    def starting_up(self):
        '''NetworkManager's "Startup": true until it has tried every profile it may activate at start.'''
        try:
            manager = self.bus.get_object(NM_BUS, NM_OBJ, introspect=False)
            return bool(manager.Get(NM_BUS, 'Startup', dbus_interface=PROPS_IFACE, timeout=5))
        except dbus.exceptions.DBusException:
            return True

    def stop_daemon(self):
        '''Ends the daemon by its PID; returns once its name has left the bus.'''
        if self.daemon is None or self.daemon.poll() is not None:
            raise FixtureError('NetworkManager is not running')
        end_process(self.daemon)
        deadline = time.monotonic() + STOP_TIMEOUT_S
        while self.bus.name_has_owner(NM_BUS):
            if time.monotonic() > deadline:
                raise FixtureError(f'{NM_BUS} still has an owner after NetworkManager exited')
            time.sleep(0.05)

    # --- control socket (sim/real-nm) ------------------------------------

    def serve_control(self):
        self.control = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.control.bind(self.paths['control'])
        self.control.listen(4)
        threading.Thread(target=self.control_loop, daemon=True).start()

    def control_loop(self):
        # This thread must not end before the fixture: a daemon it started
        # would get its parent-death signal.
        while True:
            try:
                conn, _addr = self.control.accept()
            except OSError:
                return
            try:
                with conn, conn.makefile('rw', encoding='utf-8') as stream:
                    request = stream.readline().strip()
                    stream.write(self.answer(request) + '\n')
            except OSError:
                pass  # the client went away; the next one is served

    def answer(self, request):
        with self.lock:
            try:
                if request == 'stop':
                    self.stop_daemon()
                    return 'ok'
                if request == 'start':
                    return f'ok {self.start_daemon()}'
                if request == 'pid':
                    running = self.daemon is not None and self.daemon.poll() is None
                    return f'ok {self.daemon.pid}' if running else 'error NetworkManager is not running'
                return f'error unknown request "{request}"'
            except (FixtureError, OSError, dbus.exceptions.DBusException) as err:
                return 'error ' + str(err).replace('\n', ' | ')

    # --- the whole ---------------------------------------------------------

    def start(self):
        private_bus.adopt_orphans()
        self.start_bus()
        self.start_namespace()
        self.write_config()
        self.start_daemon()
        self.serve_control()
        self.env.update({
            'ORVEK_REAL_NM_NETNS_PID': str(self.holder.pid),
            'ORVEK_REAL_NM_PID': str(self.daemon.pid),
            'ORVEK_REAL_NM_KEYFILES': self.paths['keyfiles'],
            'ORVEK_REAL_NM_CONTROL': self.paths['control'],
            'ORVEK_REAL_NM_DIR': self.tmpdir,
        })

    def stop_strays(self):
        '''Ends what the command left running (adopted orphans).'''
        known = {p.pid for p in (self.bus_proc, self.holder, self.daemon) if p is not None}
        strays = [pid for pid in private_bus.child_pids() if pid not in known]
        for pid in strays:
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        deadline = time.monotonic() + 3
        for pid in strays:
            while True:
                try:
                    done, _status = os.waitpid(pid, os.WNOHANG)
                except ChildProcessError:
                    break
                if done:
                    break
                if time.monotonic() > deadline:
                    os.kill(pid, signal.SIGKILL)
                    os.waitpid(pid, 0)
                    break
                time.sleep(0.01)

    def stop(self):
        with self.lock:
            if self.control is not None:
                self.control.close()
            self.stop_strays()
            # The daemon first, while the bus is there for its goodbye; the
            # namespace goes with the holder, its last process.
            for proc in (self.daemon, self.holder, self.bus_proc):
                if proc is not None:
                    end_process(proc)
            shutil.rmtree(self.tmpdir, ignore_errors=True)


def parse_args(argv):
    p = argparse.ArgumentParser(description='Run a command beside an isolated, real NetworkManager.')
    p.add_argument('--log-dir', help='keep the logs of NetworkManager, the bus and the namespace in DIR')
    p.add_argument('--log-level', default='INFO', choices=['ERR', 'WARN', 'INFO', 'DEBUG', 'TRACE'],
                   help='NetworkManager\'s log level (default INFO; TRACE may log secrets)')
    p.add_argument('--networkmanager', default=NM_BINARY, help=f'the daemon (default {NM_BINARY})')
    p.add_argument('--start-timeout', type=float, default=START_TIMEOUT_S,
                   help=f'seconds the daemon may take to own its name and start up (default {START_TIMEOUT_S:g})')
    p.add_argument('command', nargs=argparse.REMAINDER, help='the command and its arguments')
    args = p.parse_args(argv)
    if args.command and args.command[0] == '--':
        args.command = args.command[1:]
    if not args.command:
        p.error('give a command')
    return args


def main(argv):
    args = parse_args(argv)
    fixture = RealNetworkManager(args)
    stop_now = []

    def on_signal(signum, _frame):
        stop_now.append(signum)
        raise KeyboardInterrupt

    signal.signal(signal.SIGTERM, on_signal)
    signal.signal(signal.SIGINT, on_signal)
    try:
        try:
            fixture.start()
        except (FixtureError, OSError, dbus.exceptions.DBusException) as err:
            print(f'with-real-networkmanager: could not start the fixture: {err}', file=sys.stderr)
            return FAILED_TO_START
        try:
            # The command ends with us too: a killed fixture leaves no test running.
            proc = subprocess.Popen(args.command, env=fixture.env,  # pylint: disable=consider-using-with
                                    preexec_fn=private_bus.die_with_parent)
        except OSError as err:
            print(f'with-real-networkmanager: cannot run {args.command[0]}: {err}', file=sys.stderr)
            return 127
        try:
            rc = proc.wait()
        except KeyboardInterrupt:
            proc.terminate()
            rc = proc.wait()
        rc = 128 - rc if rc < 0 else rc
        if rc != 0:
            # Its log at INFO holds no secrets; it often says why a test failed.
            print('with-real-networkmanager: the command failed; NetworkManager\'s last lines:\n'
                  + tail(fixture.log_path('NetworkManager'), 30), file=sys.stderr)
        return rc
    except KeyboardInterrupt:
        return 128 + stop_now[0] if stop_now else 130
    finally:
        fixture.stop()


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
