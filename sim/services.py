#!/usr/bin/python3
'''Private system bus with NetworkManager, logind and the connectivity manager.

Starts a dbus-daemon of its own (never the machine's system bus), the
python-dbusmock NetworkManager and logind templates, and our connectivity
manager stand-in, then either stays up (--demo) or runs one command with
DBUS_SYSTEM_BUS_ADDRESS pointing at the private bus (--run). See README.md.
'''

import argparse
import ctypes
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import dbus
import dbus.bus

HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON = '/usr/bin/python3'

NM_BUS = 'org.freedesktop.NetworkManager'
NM_ROOT = '/org/freedesktop'
NM_OBJ = '/org/freedesktop/NetworkManager'
NM_IFACE = 'org.freedesktop.NetworkManager'
NM_SETTINGS = '/org/freedesktop/NetworkManager/Settings'
NM_SETTINGS_IFACE = 'org.freedesktop.NetworkManager.Settings'
DEVICE_IFACE = 'org.freedesktop.NetworkManager.Device'
WIFI_IFACE = 'org.freedesktop.NetworkManager.Device.Wireless'
ACTIVE_IFACE = 'org.freedesktop.NetworkManager.Connection.Active'
IP4_IFACE = 'org.freedesktop.NetworkManager.IP4Config'
IP4_PATH = '/org/freedesktop/NetworkManager/IP4Config/1'
MOCK_IFACE = 'org.freedesktop.DBus.Mock'
PROPS_IFACE = 'org.freedesktop.DBus.Properties'
OM_IFACE = 'org.freedesktop.DBus.ObjectManager'
CM_BUS = 'com.Orvek.Connectivity.Manager'
CM_OBJ = '/com/Orvek/Connectivity/Manager'
LOGIND_BUS = 'org.freedesktop.login1'

DEVICE_DISCONNECTED = 30
SEC_NONE = 0
# CCMP pairwise + CCMP group + PSK key management: an ordinary WPA2 network.
SEC_WPA2_PSK = 0x8 | 0x80 | 0x100

# (object name, SSID, hardware address, frequency, strength, security)
ACCESS_POINTS = [
    ('ap_home', 'OrvekHome', '7C:10:C9:20:00:01', 5180, 82, SEC_WPA2_PSK),
    ('ap_guest', 'Orvek-Guest', '7C:10:C9:20:00:02', 2412, 64, SEC_NONE),
    ('ap_cafe', 'Café-Gäste', 'A2:44:10:7E:00:03', 2437, 38, SEC_WPA2_PSK),
]
SAVED_SSID = 'OrvekHome'

BUS_CONFIG = '''<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:tmpdir={tmpdir}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
'''

# Code run inside the NetworkManager mock (dbusmock executes it with "objects",
# "dbus" and "time" in scope). The stock mock activates without touching the
# access point or the IPv4 configuration, which libnm clients read.
ACTIVATE_CODE = f'''
ret = self.activate_connection(self, args[0], args[1], args[2])
dev = objects[args[1]]
if '{WIFI_IFACE}' in dev.props:
    dev.Set('{WIFI_IFACE}', 'ActiveAccessPoint', dbus.ObjectPath(args[2]))
dev.Set('{DEVICE_IFACE}', 'Ip4Config', dbus.ObjectPath('{IP4_PATH}'))
ac = objects[ret]
ac.AddProperty('{ACTIVE_IFACE}', 'Ip4Config', dbus.ObjectPath('/'))
ac.Set('{ACTIVE_IFACE}', 'Ip4Config', dbus.ObjectPath('{IP4_PATH}'))
'''

DISCONNECT_CODE = f'''
ac = self.Get('{DEVICE_IFACE}', 'ActiveConnection')
if '{WIFI_IFACE}' in self.props:
    self.Set('{WIFI_IFACE}', 'ActiveAccessPoint', dbus.ObjectPath('/'))
self.Set('{DEVICE_IFACE}', 'Ip4Config', dbus.ObjectPath('/'))
if ac != '/':
    objects['{NM_ROOT}'].RemoveActiveConnection(self.path, ac)
else:
    raise dbus.exceptions.DBusException('This device is not active',
                                        name='org.freedesktop.NetworkManager.Device.NotActive')
'''

# LastScan is CLOCK_BOOTTIME in milliseconds; a scan completes at once.
SCAN_CODE = f'''
self.Set('{WIFI_IFACE}', 'LastScan', dbus.Int64(int(time.clock_gettime(time.CLOCK_BOOTTIME) * 1000)))
'''


def boottime_ms():
    return int(time.clock_gettime(time.CLOCK_BOOTTIME) * 1000)


def die_with_parent():
    '''Children get SIGTERM when this process dies, even by SIGKILL.'''
    libc = ctypes.CDLL('libc.so.6', use_errno=True)
    libc.prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


def adopt_orphans():
    '''Orphaned descendants (a stand-in that "orvek-cm restart" started) become
    our children, so that stop() can end them.'''
    libc = ctypes.CDLL('libc.so.6', use_errno=True)
    libc.prctl(36, 1)  # PR_SET_CHILD_SUBREAPER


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


class Services:
    def __init__(self, args):
        self.args = args
        self.children = []
        self.tmpdir = tempfile.mkdtemp(prefix='orvek-bus-')
        self.address = None
        self.bus = None
        self.env = dict(os.environ)

    # --- processes -------------------------------------------------------

    def log_path(self, name):
        if self.args.log_dir:
            os.makedirs(self.args.log_dir, exist_ok=True)
            return os.path.join(self.args.log_dir, name + '.log')
        return os.path.join(self.tmpdir, name + '.log')

    def spawn(self, name, argv):
        log = open(self.log_path(name), 'wb')  # pylint: disable=consider-using-with
        proc = subprocess.Popen(argv, env=self.env, stdout=log, stderr=subprocess.STDOUT,
                                stdin=subprocess.DEVNULL, preexec_fn=die_with_parent)
        self.children.append((name, proc))
        return proc

    def start_bus(self):
        conf = os.path.join(self.tmpdir, 'bus.conf')
        with open(conf, 'w', encoding='utf-8') as f:
            f.write(BUS_CONFIG.format(tmpdir=self.tmpdir))
        proc = subprocess.Popen(['dbus-daemon', '--config-file=' + conf, '--nofork', '--nopidfile',
                                 '--print-address=1'],
                                stdout=subprocess.PIPE, stdin=subprocess.DEVNULL,
                                stderr=open(self.log_path('dbus-daemon'), 'wb'),  # pylint: disable=consider-using-with
                                preexec_fn=die_with_parent)
        self.children.append(('dbus-daemon', proc))
        self.address = proc.stdout.readline().decode().strip()
        if not self.address:
            raise RuntimeError('dbus-daemon did not start')
        self.env['DBUS_SYSTEM_BUS_ADDRESS'] = self.address
        self.bus = dbus.bus.BusConnection(self.address)

    def wait_for_name(self, name, proc, timeout=20.0):
        deadline = time.monotonic() + timeout
        while not self.bus.name_has_owner(name):
            if proc.poll() is not None:
                raise RuntimeError(f'{name}: process exited with {proc.returncode}, see {self.log_path(name)}')
            if time.monotonic() > deadline:
                raise RuntimeError(f'{name} did not appear on the bus')
            time.sleep(0.05)

    @staticmethod
    def template_argv(template, parameters=None):
        argv = [PYTHON, '-m', 'dbusmock', '--system', '--template', template]
        if parameters:
            argv += ['-p', json.dumps(parameters)]
        return argv

    def start_template(self, name, bus_name, template, parameters=None):
        proc = self.spawn(name, self.template_argv(template, parameters))
        self.wait_for_name(bus_name, proc)
        return proc

    # --- NetworkManager --------------------------------------------------

    def obj(self, bus_name, path):
        return self.bus.get_object(bus_name, path, introspect=False)

    def start_networkmanager(self):
        self.start_template('networkmanager', NM_BUS, 'networkmanager', {'Version': '1.42.4'})
        if self.args.nm == 'empty':
            self.nm_manager_extras([])
            return
        root = self.obj(NM_BUS, NM_ROOT)
        dev_path = str(root.AddWiFiDevice('wlan0', 'wlan0', dbus.Int32(DEVICE_DISCONNECTED),
                                          dbus_interface=MOCK_IFACE))
        self.nm_manager_extras([dev_path])
        self.nm_device_extras(dev_path)
        ap_paths = {}
        for name, ssid, hw, freq, strength, sec in ACCESS_POINTS:
            ap_paths[ssid] = str(root.AddAccessPoint(dev_path, name, ssid, hw, dbus.UInt32(2), dbus.UInt32(freq),
                                                     dbus.UInt32(54000), dbus.Byte(strength), dbus.UInt32(sec),
                                                     dbus_interface=MOCK_IFACE))
        self.nm_ip4config()
        profile = self.nm_save_profile(SAVED_SSID)
        if self.args.connected:
            self.obj(NM_BUS, NM_OBJ).ActivateConnection(dbus.ObjectPath(profile), dbus.ObjectPath(dev_path),
                                                        dbus.ObjectPath(ap_paths[SAVED_SSID]),
                                                        dbus_interface=NM_IFACE)

    def nm_manager_extras(self, devices):
        manager = self.obj(NM_BUS, NM_OBJ)
        manager.AddProperty(NM_IFACE, 'AllDevices', dbus.Array([], signature='o'), dbus_interface=MOCK_IFACE)
        manager.Set(NM_IFACE, 'AllDevices', dbus.Array(devices, signature='o'), dbus_interface=PROPS_IFACE)
        manager.AddMethod(NM_IFACE, 'ActivateConnection', 'ooo', 'o', ACTIVATE_CODE, dbus_interface=MOCK_IFACE)

    def nm_device_extras(self, dev_path):
        dev = self.obj(NM_BUS, dev_path)
        dev.AddProperties(WIFI_IFACE, dbus.Dictionary({
            'LastScan': dbus.Int64(boottime_ms()),
            'ActiveAccessPoint': dbus.ObjectPath('/'),
        }, signature='sv'), dbus_interface=MOCK_IFACE)
        dev.AddProperties(DEVICE_IFACE, dbus.Dictionary({
            'Ip4Config': dbus.ObjectPath('/'),
            'Ip6Config': dbus.ObjectPath('/'),
        }, signature='sv'), dbus_interface=MOCK_IFACE)
        dev.AddMethod(DEVICE_IFACE, 'Disconnect', '', '', DISCONNECT_CODE, dbus_interface=MOCK_IFACE)
        dev.AddMethod(WIFI_IFACE, 'RequestScan', 'a{sv}', '', SCAN_CODE, dbus_interface=MOCK_IFACE)

    def nm_ip4config(self):
        root = self.obj(NM_BUS, NM_ROOT)
        props = dbus.Dictionary({
            'AddressData': dbus.Array([dbus.Dictionary({'address': dbus.String('192.168.20.37'),
                                                        'prefix': dbus.UInt32(24)}, signature='sv')],
                                      signature='a{sv}'),
            'Gateway': dbus.String('192.168.20.1'),
        }, signature='sv')
        root.AddObject(IP4_PATH, IP4_IFACE, props, dbus.Array([], signature='(ssss)'),
                       dbus_interface=MOCK_IFACE)
        root.EmitSignal(OM_IFACE, 'InterfacesAdded', 'oa{sa{sv}}',
                        dbus.Array([dbus.ObjectPath(IP4_PATH), dbus.Dictionary({IP4_IFACE: props}, signature='sa{sv}')],
                                   signature='v'),
                        dbus_interface=MOCK_IFACE)

    def nm_save_profile(self, ssid):
        settings = dbus.Dictionary({
            'connection': dbus.Dictionary({
                'id': ssid,
                'uuid': 'f3a5e2c4-7b1d-4c59-9a0e-5d2b8c6e1a01',
                'type': '802-11-wireless',
                'autoconnect': False,
            }, signature='sv'),
            '802-11-wireless': dbus.Dictionary({
                'ssid': dbus.ByteArray(ssid.encode('utf-8')),
                'mode': 'infrastructure',
                'security': '802-11-wireless-security',
            }, signature='sv'),
            '802-11-wireless-security': dbus.Dictionary({
                'key-mgmt': 'wpa-psk',
            }, signature='sv'),
            'ipv4': dbus.Dictionary({'method': 'auto'}, signature='sv'),
            'ipv6': dbus.Dictionary({'method': 'auto'}, signature='sv'),
        }, signature='sa{sv}')
        return str(self.obj(NM_BUS, NM_SETTINGS).AddConnection(settings, dbus_interface=NM_SETTINGS_IFACE))

    def start_hung_networkmanager(self):
        proc = self.spawn('networkmanager', [PYTHON, os.path.join(HERE, 'hung_service.py'), NM_BUS])
        self.wait_for_name(NM_BUS, proc)

    # --- the rest --------------------------------------------------------

    def start_logind(self):
        self.start_template('logind', LOGIND_BUS, 'logind')

    def connectivity_argv(self):
        params = {}
        if self.args.demo:
            params = {'announce_ms': 3000, 'heartbeat_ms': 5000, 'pair_delay_ms': 800}
        return self.template_argv(os.path.join(HERE, 'orvek_connectivity.py'), params)

    def start_connectivity(self):
        proc = self.spawn('connectivity', self.connectivity_argv())
        self.wait_for_name(CM_BUS, proc)
        # The name is taken before the template loads; one answered call means it is ready.
        self.obj(CM_BUS, CM_OBJ).Get(CM_BUS, 'Version', dbus_interface=PROPS_IFACE)

    def start(self):
        adopt_orphans()
        self.start_bus()
        # "orvek-cm start" launches the stand-in this way (also after --no-cm).
        self.env['ORVEK_CM_LAUNCH'] = json.dumps({'argv': self.connectivity_argv(),
                                                  'log': self.log_path('connectivity')})
        if self.args.nm in ('mock', 'empty'):
            self.start_networkmanager()
        elif self.args.nm == 'hung':
            self.start_hung_networkmanager()
        if not self.args.no_logind:
            self.start_logind()
        if not self.args.no_cm:
            self.start_connectivity()

    def stop_strays(self):
        '''End the adopted orphans, before the bus goes.'''
        known = {proc.pid for _name, proc in self.children}
        strays = [pid for pid in child_pids() if pid not in known]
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
        self.stop_strays()
        for _name, proc in reversed(self.children):
            if proc.poll() is None:
                proc.terminate()
        for _name, proc in reversed(self.children):
            try:
                proc.wait(timeout=3)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
        if self.args.log_dir is None:
            shutil.rmtree(self.tmpdir, ignore_errors=True)


def parse_args(argv):
    p = argparse.ArgumentParser(description='Private system bus with mocked services.')
    mode = p.add_mutually_exclusive_group(required=True)
    mode.add_argument('--demo', action='store_true',
                      help='demo services; print the bus address and stay up until killed')
    mode.add_argument('--run', action='store_true',
                      help='run COMMAND on fresh services and return its exit code')
    p.add_argument('--nm', choices=['mock', 'empty', 'none', 'hung'], default='mock',
                   help='NetworkManager: mock with a Wi-Fi device (default), mock without devices, '
                        'absent, or a name owner that never answers')
    p.add_argument('--no-nm', dest='nm', action='store_const', const='none', help='same as --nm=none')
    p.add_argument('--hung-nm', dest='nm', action='store_const', const='hung', help='same as --nm=hung')
    p.add_argument('--connected', action='store_true', help='activate the saved profile at start')
    p.add_argument('--no-logind', action='store_true', help='do not start the logind mock')
    p.add_argument('--no-cm', action='store_true', help='do not start the connectivity manager stand-in')
    p.add_argument('--address-file', help='also write the bus address to this file')
    p.add_argument('--log-dir', help='keep the mocks\' call logs in this directory')
    p.add_argument('command', nargs=argparse.REMAINDER, help='command for --run')
    args = p.parse_args(argv)
    if args.command and args.command[0] == '--':
        args.command = args.command[1:]
    if args.run and not args.command:
        p.error('--run needs a command')
    return args


def main(argv):
    args = parse_args(argv)
    services = Services(args)
    stop_now = []

    def on_signal(signum, _frame):
        stop_now.append(signum)
        raise KeyboardInterrupt

    signal.signal(signal.SIGTERM, on_signal)
    signal.signal(signal.SIGINT, on_signal)
    try:
        services.start()
        if args.address_file:
            with open(args.address_file, 'w', encoding='utf-8') as f:
                f.write(services.address + '\n')
        if args.run:
            proc = subprocess.Popen(args.command, env=services.env)
            try:
                rc = proc.wait()
            except KeyboardInterrupt:
                proc.terminate()
                rc = proc.wait()
            return 128 - rc if rc < 0 else rc
        print('DBUS_SYSTEM_BUS_ADDRESS=' + services.address, flush=True)
        print('export DBUS_SYSTEM_BUS_ADDRESS=\'' + services.address + '\'  # paste to use the demo bus',
              file=sys.stderr, flush=True)
        while True:
            signal.pause()
    except KeyboardInterrupt:
        return 0 if args.demo or not stop_now else 128 + stop_now[0]
    except Exception as e:  # pylint: disable=broad-except
        print('services.py: cannot start the services: ' + repr(e), file=sys.stderr)
        return 125
    finally:
        services.stop()


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
