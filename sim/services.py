#!/usr/bin/python3
'''Private system bus with NetworkManager, logind and the connectivity manager.

Starts a dbus-daemon of its own (never the machine's system bus), the
python-dbusmock NetworkManager and logind templates, and our connectivity
manager stand-in, then either stays up (--demo) or runs one command with
DBUS_SYSTEM_BUS_ADDRESS pointing at the private bus (--run). See README.md.

The NetworkManager mock gets a Wi-Fi simulation on top of the template: the
code under "Inside the NetworkManager mock" is loaded into the mock process
(install_networkmanager_sim) and drives activations, scans and profiles with
GLib timers there. sim/nm-sim controls it.
'''

import argparse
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
sys.path.insert(0, HERE)
import private_bus  # noqa: E402  pylint: disable=wrong-import-position
PYTHON = '/usr/bin/python3'

NM_BUS = 'org.freedesktop.NetworkManager'
NM_ROOT = '/org/freedesktop'
NM_OBJ = '/org/freedesktop/NetworkManager'
NM_IFACE = 'org.freedesktop.NetworkManager'
NM_SETTINGS = '/org/freedesktop/NetworkManager/Settings'
NM_SETTINGS_IFACE = 'org.freedesktop.NetworkManager.Settings'
CONN_IFACE = 'org.freedesktop.NetworkManager.Settings.Connection'
DEVICE_IFACE = 'org.freedesktop.NetworkManager.Device'
WIFI_IFACE = 'org.freedesktop.NetworkManager.Device.Wireless'
AP_IFACE = 'org.freedesktop.NetworkManager.AccessPoint'
ACTIVE_IFACE = 'org.freedesktop.NetworkManager.Connection.Active'
IP4_IFACE = 'org.freedesktop.NetworkManager.IP4Config'
IP4_PATH = '/org/freedesktop/NetworkManager/IP4Config/1'
AGENT_MANAGER_PATH = '/org/freedesktop/NetworkManager/AgentManager'
AGENT_MANAGER_IFACE = 'org.freedesktop.NetworkManager.AgentManager'
SECRET_AGENT_PATH = '/org/freedesktop/NetworkManager/SecretAgent'
SECRET_AGENT_IFACE = 'org.freedesktop.NetworkManager.SecretAgent'
WIFI_SECURITY = '802-11-wireless-security'
MOCK_IFACE = 'org.freedesktop.DBus.Mock'
PROPS_IFACE = 'org.freedesktop.DBus.Properties'
OM_IFACE = 'org.freedesktop.DBus.ObjectManager'
CM_BUS = 'com.Orvek.Connectivity.Manager'
CM_OBJ = '/com/Orvek/Connectivity/Manager'
LOGIND_BUS = 'org.freedesktop.login1'

# Device states (NMDeviceState) and reasons (NMDeviceStateReason).
DEV_DISCONNECTED = 30
DEV_PREPARE = 40
DEV_CONFIG = 50
DEV_NEED_AUTH = 60
DEV_IP_CONFIG = 70
DEV_ACTIVATED = 100
DEV_DEACTIVATING = 110
DEV_FAILED = 120
REASON_NONE = 0
REASON_USER_REQUESTED = 39
REASON_NO_SECRETS = 7
REASON_SUPPLICANT_DISCONNECT = 8
REASON_SSID_NOT_FOUND = 53
REASON_NEW_ACTIVATION = 60
# Active connection states (NMActiveConnectionState) and the reason
# NetworkManager 1.42 gives when its device fails or disconnects.
AC_ACTIVATING = 1
AC_ACTIVATED = 2
AC_DEACTIVATED = 4
AC_REASON_DEVICE_DISCONNECTED = 3
NM_STATE_CONNECTED_GLOBAL = 70

# NMSecretAgentGetSecretsFlags. NetworkManager adds USER_REQUESTED when a
# client started the activation (ActivateConnection), and REQUEST_NEW when the
# stored secret was refused.
SECRETS_ALLOW_INTERACTION = 0x1
SECRETS_REQUEST_NEW = 0x2
SECRETS_USER_REQUESTED = 0x4
# NetworkManager 1.42 waits this long for an agent's answer (its GetSecrets
# call's D-Bus time-out), then asks the next agent.
AGENT_TIMEOUT_MS = 120000
AGENT_USER_CANCELED = 'org.freedesktop.NetworkManager.SecretAgent.UserCanceled'
# The secret each setting asks an agent for.
SECRET_KEYS = {WIFI_SECURITY: 'psk', '802-1x': 'password'}

SEC_NONE = 0
# CCMP pairwise + CCMP group + PSK key management: an ordinary WPA2 network.
SEC_WPA2_PSK = 0x8 | 0x80 | 0x100
# TKIP pairwise + TKIP group + PSK: the WPA1 half of a mixed WPA/WPA2 network.
SEC_WPA1_PSK = 0x4 | 0x40 | 0x100
# CCMP pairwise + CCMP group + 802.1X key management: WPA2-Enterprise.
SEC_WPA2_EAP = 0x8 | 0x80 | 0x200
# CCMP pairwise + CCMP group + SAE key management, no PSK: WPA3-Personal only.
SEC_WPA3_SAE = 0x8 | 0x80 | 0x400

# (SSID, passphrase or None for an open network, BSSID, frequency MHz, strength,
#  WpaFlags, RsnFlags, seen from the start). The second OrvekHome base station
# (2.4 GHz band) shows up with the first completed scan.
ACCESS_POINTS = [
    ('OrvekHome', 'orvek-home-2024', '7C:10:C9:20:00:01', 5180, 82, SEC_NONE, SEC_WPA2_PSK, True),
    ('Orvek-Guest', None, '7C:10:C9:20:00:02', 2412, 64, SEC_NONE, SEC_NONE, True),
    ('Café-Gäste', 'gaeste-wlan-42', 'A2:44:10:7E:00:03', 2437, 38, SEC_WPA1_PSK, SEC_WPA2_PSK, True),
    ('OrvekHome', 'orvek-home-2024', '7C:10:C9:20:00:04', 2412, 57, SEC_NONE, SEC_WPA2_PSK, False),
]
SAVED_SSID = 'OrvekHome'
SAVED_UUID = 'f3a5e2c4-7b1d-4c59-9a0e-5d2b8c6e1a01'

# Default errors of refused calls ("nm-sim refuse MEMBER").
REFUSAL_ERRORS = {
    'AddConnection': 'org.freedesktop.NetworkManager.Settings.Failed',
    'AddConnectionUnsaved': 'org.freedesktop.NetworkManager.Settings.Failed',
    'ActivateConnection': 'org.freedesktop.NetworkManager.UnknownConnection',
    'AddAndActivateConnection': 'org.freedesktop.NetworkManager.UnknownConnection',
    'DeactivateConnection': 'org.freedesktop.NetworkManager.ConnectionNotActive',
    'Delete': 'org.freedesktop.NetworkManager.Settings.Failed',
    'Update': 'org.freedesktop.NetworkManager.Settings.Failed',
    'Update2': 'org.freedesktop.NetworkManager.Settings.Failed',
    'GetSettings': 'org.freedesktop.NetworkManager.Settings.Failed',
    'GetSecrets': 'org.freedesktop.NetworkManager.Settings.Failed',
    'RequestScan': 'org.freedesktop.NetworkManager.Device.NotAllowed',
    'Disconnect': 'org.freedesktop.NetworkManager.Device.Failed',
}
REFUSAL_DEFAULT_ERROR = 'org.freedesktop.NetworkManager.Failed'
REFUSAL_MESSAGE = 'simulated refusal'


# ===========================================================================
# Inside the NetworkManager mock
#
# install_networkmanager_sim() loads this file as a module into the dbusmock
# process (through a method added with AddMethod) and calls mock_install()
# there. Everything in this section runs in that process, on its GLib main
# loop: timers replace sleeping, so the mock never blocks.
# ===========================================================================

def _mock_objects():
    from dbusmock import mockobject  # pylint: disable=import-outside-toplevel
    return mockobject.objects


def _dbus_error(name, message):
    return dbus.exceptions.DBusException(message, name=name)


def _ssid_text(ssid):
    return bytes(ssid).decode('utf-8', errors='backslashreplace')


def _plain(value):
    '''A D-Bus value as JSON-friendly Python (byte arrays as text or "hex:...").'''
    if isinstance(value, (bytes, bytearray)):
        raw = bytes(value)
    elif isinstance(value, (list, tuple)) and value and all(isinstance(v, dbus.Byte) for v in value):
        raw = bytes(int(v) for v in value)
    else:
        raw = None
    if raw is not None:
        try:
            return raw.decode('utf-8')
        except UnicodeDecodeError:
            return 'hex:' + raw.hex()
    if isinstance(value, dict):
        return {str(k): _plain(v) for k, v in value.items()}
    if isinstance(value, (list, tuple)):
        return [_plain(v) for v in value]
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (int, float)):
        return value
    return str(value)


def _fn(method):
    '''dbusmock calls a method's code only when it is a plain function.'''
    return lambda obj, *args: method(obj, *args)


def psk_valid(psk):
    '''NetworkManager's rule for a WPA-PSK passphrase: 8 to 63 bytes (UTF-8,
    any characters), or exactly 64 hex digits.'''
    raw = str(psk).encode('utf-8')
    if len(raw) == 64:
        return all(c in b'0123456789abcdefABCDEF' for c in raw)
    return 8 <= len(raw) <= 63


def check_profile(settings):
    '''Raises the error NetworkManager answers AddConnection and Update with
    for a profile it refuses (only the checks the simulation makes).'''
    conn = settings.get('connection')
    if conn is None or 'type' not in conn:
        raise _dbus_error('org.freedesktop.NetworkManager.Settings.InvalidConnection',
                          'connection.type: property is missing')
    security = settings.get(WIFI_SECURITY)
    # Only a wpa-psk passphrase is checked (NetworkManager takes any for sae).
    if security is not None and str(security.get('key-mgmt', '')) == 'wpa-psk' and 'psk' in security \
            and not psk_valid(security['psk']):
        raise _dbus_error('org.freedesktop.NetworkManager.Settings.Connection.InvalidProperty',
                          f'{WIFI_SECURITY}.psk: property is invalid')


def identifier_error(identifier):
    '''The reason NetworkManager refuses a secret agent's identifier, or None.'''
    raw = str(identifier).encode('utf-8')
    if not 3 <= len(raw) <= 255:
        return 'Identifier length not between 3 and 255 characters (inclusive)'
    if raw.startswith(b'.') or raw.endswith(b'.'):
        return "Identifier must not start or end with '.'"
    for i, byte in enumerate(raw):
        char = chr(byte)
        if not (char.isascii() and char.isalnum()) and char not in '_-.':
            # The daemon names the byte; a non-ASCII one makes its message invalid UTF-8.
            return f"Identifier contains invalid character '{char}'" if byte < 0x80 else '[Invalid UTF-8]'
        if raw[i:i + 2] == b'..':
            return "Identifier contains two '.' characters in sequence"
    return None


SECRET_NAMES = ('psk', 'password', 'secrets', 'wep-key0')


def _without_secrets(value):
    '''A copy of a D-Bus value with every secret's text replaced.'''
    if isinstance(value, dict):
        return {k: ('<secret>' if str(k) in SECRET_NAMES else _without_secrets(v)) for k, v in value.items()}
    if isinstance(value, (list, tuple)) and not isinstance(value, (str, bytes)):
        return [_without_secrets(v) for v in value]
    return value


def _settings_copy(settings, strip_secrets):
    '''A copy of a settings dictionary, optionally without the passphrase.'''
    out = dbus.Dictionary({}, signature='sa{sv}')
    for section, keys in settings.items():
        sec = dbus.Dictionary({}, signature='sv')
        for key, value in keys.items():
            if strip_secrets and (key in ('psk', 'secrets', 'wep-key0', 'password')):
                continue
            sec[key] = value
        out[section] = sec
    return out


class NmSim:  # pylint: disable=too-many-instance-attributes,too-many-public-methods
    '''The Wi-Fi simulation inside the mock. One instance, on the root object.'''

    def __init__(self, root, config):
        self.root = root
        self.config = config
        self.objects = _mock_objects()
        self.step_ms = int(config.get('step_ms', 300))
        self.scan_ms = int(config.get('scan_ms', 300))
        self.refused = {}            # member -> (error name, message)
        self.calls = []              # (time, path, interface, member, args)
        self.passphrases = {}        # access point path -> passphrase (secured ones)
        self.activations = {}        # device path -> list of GLib sources
        self.scans = {}              # device path -> GLib source of the running scan
        self.hidden_aps = {}         # device path -> access points shown by the first scan
        self.counters = {'ap': 0, 'ac': 0, 'conn': 0}
        self.agent_timeout_ms = int(config.get('agent_timeout_ms', AGENT_TIMEOUT_MS))
        self.agents = []             # registered secret agents, oldest first (dicts)
        self.secret_requests = []    # every GetSecrets made (dicts; never a secret)
        self.asking = {}             # device path -> its secret request under way
        self.sender = None           # unique name of the caller of the method running
        self.fail_next_activation = None  # NMDeviceStateReason the next activation fails for

    # --- plumbing ------------------------------------------------------

    def obj(self, path):
        return self.objects[str(path)]

    def manager(self):
        return self.obj(NM_OBJ)

    def settings(self):
        return self.obj(NM_SETTINGS)

    @staticmethod
    def set_props(obj, iface, values):
        '''Change (or add) properties and announce them in one PropertiesChanged.'''
        obj.props.setdefault(iface, {}).update(values)
        obj.EmitSignal(PROPS_IFACE, 'PropertiesChanged', 'sa{sv}as',
                       [iface, dbus.Dictionary(values, signature='sv'), dbus.Array([], signature='s')])

    def add_object(self, path, iface, props, methods, more=None):
        '''A new object with all its interfaces, then InterfacesAdded.'''
        self.root.AddObject(path, iface, props, methods)
        obj = self.obj(path)
        for other_iface, other_props in (more or {}).items():
            obj.props.setdefault(other_iface, {}).update(other_props)
        self.root.object_manager_emit_added(path)
        return obj

    def remove_object(self, path):
        self.root.object_manager_emit_removed(path)
        self.root.RemoveObject(path)

    def later(self, ms, func):
        from gi.repository import GLib  # pylint: disable=import-outside-toplevel

        def fire():
            func()
            return False
        return GLib.timeout_add(ms, fire)

    @staticmethod
    def cancel(source):
        from gi.repository import GLib  # pylint: disable=import-outside-toplevel
        GLib.source_remove(source)

    def next_path(self, kind, base):
        self.counters[kind] += 1
        return f'{base}/{self.counters[kind]}'

    # --- call log and refusals (every call to a NetworkManager interface) ---

    def hook_calls(self):
        from dbusmock import mockobject  # pylint: disable=import-outside-toplevel
        cls = mockobject.DBusMockObject
        original = getattr(cls.mock_method, 'nmsim_original', cls.mock_method)
        sim = self

        def mock_method(obj, interface, dbus_method, in_signature, *m_args, **kwargs):
            sim.sender = kwargs.pop('sender', None)
            if interface != MOCK_IFACE:
                try:
                    args = list(mockobject._convert_args(in_signature, m_args))  # pylint: disable=protected-access
                except dbus.exceptions.DBusException:
                    args = list(m_args)
                sim.calls.append((time.time(), obj.path, str(interface), str(dbus_method), args))
                del sim.calls[:-20000]
                refusal = sim.refused.get(str(dbus_method))
                if refusal:
                    obj.log(f'{dbus_method} refused: {refusal[0]}')
                    raise _dbus_error(*refusal)
            return original(obj, interface, dbus_method, in_signature, *m_args, **kwargs)

        mock_method.nmsim_original = original
        cls.mock_method = mock_method

        # The mock's own log (networkmanager.log) shows no secret.
        format_args = getattr(mockobject._format_args, 'nmsim_original', mockobject._format_args)  # pylint: disable=protected-access

        def format_without_secrets(args):
            return format_args(_without_secrets(args))
        format_without_secrets.nmsim_original = format_args
        mockobject._format_args = format_without_secrets  # pylint: disable=protected-access

    # --- devices and access points -------------------------------------

    def add_wifi_device(self, iface):
        path = f'{NM_OBJ}/Devices/{iface}'
        wifi_props = {
            'HwAddress': dbus.String('02:4F:52:56:4B:01'),
            'PermHwAddress': dbus.String('02:4F:52:56:4B:01'),
            'Mode': dbus.UInt32(2),
            'Bitrate': dbus.UInt32(0),
            'WirelessCapabilities': dbus.UInt32(0x7ff),
            'AccessPoints': dbus.Array([], signature='o'),
            'ActiveAccessPoint': dbus.ObjectPath('/'),
            'LastScan': dbus.Int64(int(time.clock_gettime(time.CLOCK_BOOTTIME) * 1000)),
        }
        dev_props = {
            'Udi': dbus.String('/sys/devices/virtual/net/' + iface),
            'Interface': dbus.String(iface),
            'IpInterface': dbus.String(''),
            'Driver': dbus.String('dbusmock'),
            'DeviceType': dbus.UInt32(2),
            'State': dbus.UInt32(DEV_DISCONNECTED),
            'StateReason': dbus.Struct((dbus.UInt32(DEV_DISCONNECTED), dbus.UInt32(0)), signature='uu'),
            'ActiveConnection': dbus.ObjectPath('/'),
            'AvailableConnections': dbus.Array([], signature='o'),
            'Ip4Config': dbus.ObjectPath('/'),
            'Ip6Config': dbus.ObjectPath('/'),
            'Dhcp4Config': dbus.ObjectPath('/'),
            'Dhcp6Config': dbus.ObjectPath('/'),
            'Managed': dbus.Boolean(True),
            'Autoconnect': dbus.Boolean(True),
            'Real': dbus.Boolean(True),
            'Capabilities': dbus.UInt32(1),
        }
        methods = [
            ('GetAccessPoints', '', 'ao', lambda dev: dev.props[WIFI_IFACE]['AccessPoints']),
            ('GetAllAccessPoints', '', 'ao', lambda dev: dev.props[WIFI_IFACE]['AccessPoints']),
            ('RequestScan', 'a{sv}', '', _fn(self.request_scan)),
        ]
        dev = self.add_object(path, WIFI_IFACE, wifi_props, methods, {DEVICE_IFACE: dev_props})
        dev.AddMethod(DEVICE_IFACE, 'Disconnect', '', '', _fn(self.disconnect))
        dev.access_points = []  # the template's own AddAccessPoint/RemoveAccessPoint keep this list
        manager = self.manager()
        devices = dbus.Array(list(manager.props[NM_IFACE]['Devices']) + [dbus.ObjectPath(path)], signature='o')
        self.set_props(manager, NM_IFACE, {'Devices': devices, 'AllDevices': devices})
        manager.EmitSignal(NM_IFACE, 'DeviceAdded', 'o', [dbus.ObjectPath(path)])
        return path

    def wifi_devices(self):
        return [str(p) for p in self.manager().props[NM_IFACE]['Devices']
                if WIFI_IFACE in self.obj(p).props]

    def add_access_point(self, dev_path, ssid, passphrase, bssid, freq, strength, wpa, rsn, visible=True):
        '''A new access point; SSID as bytes. Returns its path.'''
        path = self.next_path('ap', f'{NM_OBJ}/AccessPoint')
        secured = bool((wpa | rsn) & 0x1fff)
        props = {
            'Flags': dbus.UInt32(1 if secured else 0),
            'WpaFlags': dbus.UInt32(wpa),
            'RsnFlags': dbus.UInt32(rsn),
            'Ssid': dbus.Array([dbus.Byte(b) for b in bytes(ssid)], signature='y'),
            'Frequency': dbus.UInt32(freq),
            'HwAddress': dbus.String(bssid),
            'Mode': dbus.UInt32(2),
            'MaxBitrate': dbus.UInt32(540000 if freq > 4000 else 130000),
            'Strength': dbus.Byte(strength),
            'LastSeen': dbus.Int32(int(time.clock_gettime(time.CLOCK_BOOTTIME))),
        }
        if secured:
            self.passphrases[path] = passphrase
        if not visible:
            self.hidden_aps.setdefault(dev_path, []).append((path, props))
            return path
        self.show_access_point(dev_path, path, props)
        return path

    def show_access_point(self, dev_path, path, props):
        self.add_object(path, AP_IFACE, props, [])
        dev = self.obj(dev_path)
        dev.access_points.append(path)
        aps = dbus.Array(list(dev.props[WIFI_IFACE]['AccessPoints']) + [dbus.ObjectPath(path)], signature='o')
        self.set_props(dev, WIFI_IFACE, {'AccessPoints': aps})
        dev.EmitSignal(WIFI_IFACE, 'AccessPointAdded', 'o', [dbus.ObjectPath(path)])

    def remove_access_points(self, ssid):
        '''Removes every access point with this SSID (bytes); returns how many.'''
        count = 0
        for dev_path in self.wifi_devices():
            dev = self.obj(dev_path)
            hidden = self.hidden_aps.get(dev_path, [])
            kept = [(p, props) for p, props in hidden if bytes(int(b) for b in props['Ssid']) != ssid]
            count += len(hidden) - len(kept)
            self.hidden_aps[dev_path] = kept
            for ap_path in list(dev.props[WIFI_IFACE]['AccessPoints']):
                ap = self.obj(ap_path)
                if bytes(int(b) for b in ap.props[AP_IFACE]['Ssid']) != ssid:
                    continue
                if dev.props[WIFI_IFACE]['ActiveAccessPoint'] == ap_path:
                    self.tear_down(dev_path, DEV_DISCONNECTED, REASON_SSID_NOT_FOUND)
                aps = dbus.Array([p for p in dev.props[WIFI_IFACE]['AccessPoints'] if p != ap_path], signature='o')
                self.set_props(dev, WIFI_IFACE, {'AccessPoints': aps})
                dev.EmitSignal(WIFI_IFACE, 'AccessPointRemoved', 'o', [dbus.ObjectPath(ap_path)])
                self.remove_object(ap_path)
                self.passphrases.pop(str(ap_path), None)
                if str(ap_path) in dev.access_points:
                    dev.access_points.remove(str(ap_path))
                count += 1
        return count

    def request_scan(self, dev, _options):
        path = dev.path
        if path in self.scans:
            raise _dbus_error('org.freedesktop.NetworkManager.Device.NotAllowed',
                              'Scanning not allowed while already scanning')

        def done():
            del self.scans[path]
            for ap_path, props in self.hidden_aps.pop(path, []):
                self.show_access_point(path, ap_path, props)
            now = int(time.clock_gettime(time.CLOCK_BOOTTIME) * 1000)
            self.set_props(dev, WIFI_IFACE, {'LastScan': dbus.Int64(now)})
        self.scans[path] = self.later(self.scan_ms, done)

    # --- profiles ------------------------------------------------------

    def add_connection(self, settings_obj, settings):
        '''Settings.AddConnection: stores the profile as given (a uuid is added
        when missing; no key is added or changed, as the daemon keeps what
        other tools wrote) and returns its path. A WPA-PSK passphrase the
        daemon would refuse is refused here too.'''
        del settings_obj
        settings = _settings_copy(settings, strip_secrets=False)
        check_profile(settings)
        conn = settings['connection']
        if 'uuid' not in conn:
            import uuid  # pylint: disable=import-outside-toplevel
            conn['uuid'] = dbus.String(str(uuid.uuid4()))
        path = self.next_path('conn', NM_SETTINGS)
        name = str(conn.get('id', 'connection'))
        props = {
            'Unsaved': dbus.Boolean(False),
            'Flags': dbus.UInt32(0),
            'Filename': dbus.String(f'/etc/NetworkManager/system-connections/{name}.nmconnection'),
        }
        methods = [
            ('GetSettings', '', 'a{sa{sv}}', lambda c: _settings_copy(c.settings, strip_secrets=True)),
            ('GetSecrets', 's', 'a{sa{sv}}', _fn(self.get_secrets)),
            ('Update', 'a{sa{sv}}', '', _fn(self.update_connection)),
            ('Update2', 'a{sa{sv}}ua{sv}', 'a{sv}', _fn(self.update2_connection)),
            ('Delete', '', '', _fn(self.delete_connection)),
        ]
        self.root.AddObject(path, CONN_IFACE, props, methods)
        obj = self.obj(path)
        obj.settings = settings
        obj.connection_path = path
        self.root.object_manager_emit_added(path)
        sobj = self.settings()
        conns = dbus.Array(list(sobj.props[NM_SETTINGS_IFACE]['Connections']) + [dbus.ObjectPath(path)],
                           signature='o')
        self.set_props(sobj, NM_SETTINGS_IFACE, {'Connections': conns})
        sobj.EmitSignal(NM_SETTINGS_IFACE, 'NewConnection', 'o', [dbus.ObjectPath(path)])
        return dbus.ObjectPath(path)

    @staticmethod
    def get_secrets(conn, setting_name):
        section = conn.settings.get(setting_name, {})
        secrets = {k: v for k, v in section.items() if k in ('psk', 'wep-key0', 'password')}
        return dbus.Dictionary({setting_name: dbus.Dictionary(secrets, signature='sv')}, signature='sa{sv}')

    def update_connection(self, conn, settings):
        '''Settings.Connection.Update: the new settings replace the old ones
        under the same path, checked as AddConnection checks them.'''
        new = _settings_copy(settings, strip_secrets=False)
        check_profile(new)
        old_sec = conn.settings.get('802-11-wireless-security', {})
        new_sec = new.get('802-11-wireless-security')
        if new_sec is not None and 'psk' not in new_sec and 'psk' in old_sec:
            new_sec['psk'] = old_sec['psk']  # libnm sends the profile without its secrets
        conn.settings = new
        conn.EmitSignal(CONN_IFACE, 'Updated', '', [])

    def update2_connection(self, conn, settings, flags, args):
        '''Settings.Connection.Update2: as Update (the flags choose where the
        profile is stored and whether it may autoconnect, which the simulation
        does not model); answers with an empty result.'''
        del flags, args
        self.update_connection(conn, settings)
        return dbus.Dictionary({}, signature='sv')

    def delete_connection(self, conn):
        path = conn.path
        for ac_path in list(self.manager().props[NM_IFACE]['ActiveConnections']):
            ac = self.obj(ac_path)
            if str(ac.props[ACTIVE_IFACE]['Connection']) == path:
                for dev_path in ac.props[ACTIVE_IFACE]['Devices']:
                    self.tear_down(str(dev_path), DEV_DISCONNECTED, REASON_USER_REQUESTED)
        sobj = self.settings()
        conns = dbus.Array([p for p in sobj.props[NM_SETTINGS_IFACE]['Connections'] if p != path], signature='o')
        self.set_props(sobj, NM_SETTINGS_IFACE, {'Connections': conns})
        sobj.EmitSignal(NM_SETTINGS_IFACE, 'ConnectionRemoved', 'o', [dbus.ObjectPath(path)])
        conn.EmitSignal(CONN_IFACE, 'Removed', '', [])
        self.remove_object(path)

    # --- activation ----------------------------------------------------

    def check_activation(self, profile, device, ap):
        '''Returns (profile object, device path, access point path) or raises
        the error NetworkManager would answer with.'''
        profile, device, ap = str(profile), str(device), str(ap)
        if profile not in [str(p) for p in self.settings().props[NM_SETTINGS_IFACE]['Connections']]:
            raise _dbus_error('org.freedesktop.NetworkManager.UnknownConnection',
                              f'Connection \'{profile}\' is not available')
        conn = self.obj(profile)
        ctype = str(conn.settings['connection']['type'])
        devices = self.wifi_devices()
        if device == '/':
            if not devices:
                raise _dbus_error('org.freedesktop.NetworkManager.UnknownDevice',
                                  'No suitable device found for this connection')
            device = devices[0]
        if device not in [str(p) for p in self.manager().props[NM_IFACE]['Devices']]:
            raise _dbus_error('org.freedesktop.NetworkManager.UnknownDevice', f'Device \'{device}\' not found')
        if device not in devices or ctype != '802-11-wireless':
            raise _dbus_error('org.freedesktop.NetworkManager.Device.IncompatibleConnection',
                              f'Connection \'{conn.settings["connection"].get("id", profile)}\' is not '
                              f'compatible with the device: it is of type {ctype}')
        dev = self.obj(device)
        aps = [str(p) for p in dev.props[WIFI_IFACE]['AccessPoints']]
        if ap in ('/', ''):
            ssid = bytes(int(b) for b in conn.settings.get('802-11-wireless', {}).get('ssid', []))
            matching = [p for p in aps if bytes(int(b) for b in self.obj(p).props[AP_IFACE]['Ssid']) == ssid]
            if not matching:
                raise _dbus_error('org.freedesktop.NetworkManager.UnknownDevice',
                                  'No suitable device found for this connection (no access point with '
                                  f'SSID "{_ssid_text(ssid)}" in range)')
            ap = max(matching, key=lambda p: int(self.obj(p).props[AP_IFACE]['Strength']))
        elif ap not in aps:
            raise _dbus_error('org.freedesktop.NetworkManager.UnknownConnection',
                              f'Access point \'{ap}\' is not known to device \'{device}\'')
        return conn, device, ap

    @staticmethod
    def secret_of(conn):
        '''(setting, key, stored value or None) of the secret the profile needs:
        the 802.1X password of an enterprise profile, else the passphrase.'''
        security = conn.settings.get(WIFI_SECURITY, {})
        eap = str(security.get('key-mgmt', '')) in ('wpa-eap', 'ieee8021x') or '802-1x' in conn.settings
        setting = '802-1x' if eap else WIFI_SECURITY
        key = SECRET_KEYS[setting]
        return setting, key, conn.settings.get(setting, {}).get(key)

    def passphrase_ok(self, conn, ap_path):
        expected = self.passphrases.get(ap_path, None)
        ap = self.obj(ap_path).props[AP_IFACE]
        if not (int(ap['WpaFlags']) | int(ap['RsnFlags'])) & 0x1fff:
            return True  # open network
        secret = self.secret_of(conn)[2]
        return expected is not None and secret is not None and str(secret) == expected

    def set_device_state(self, dev, state, reason=REASON_NONE, extra=None):
        old = dev.props[DEVICE_IFACE]['State']
        values = {'State': dbus.UInt32(state),
                  'StateReason': dbus.Struct((dbus.UInt32(state), dbus.UInt32(reason)), signature='uu')}
        values.update(extra or {})
        self.set_props(dev, DEVICE_IFACE, values)
        dev.EmitSignal(DEVICE_IFACE, 'StateChanged', 'uuu',
                       [dbus.UInt32(state), dbus.UInt32(old), dbus.UInt32(reason)])

    def set_ac_state(self, ac_path, state, reason=0):
        ac = self.objects.get(ac_path)
        if ac is None:
            return
        self.set_props(ac, ACTIVE_IFACE, {'State': dbus.UInt32(state)})
        ac.EmitSignal(ACTIVE_IFACE, 'StateChanged', 'uu', [dbus.UInt32(state), dbus.UInt32(reason)])

    def run_steps(self, device, steps, immediate=False):
        '''Runs (ms, function) steps on timers that tear_down cancels.'''
        if immediate:
            for _ms, func in steps:
                func()
        else:
            self.activations[device] = [self.later(ms, func) for ms, func in steps]

    def connected_steps(self, device, ac_path, at_ms):
        '''ip-config at at_ms, activated one step later.'''
        dev = self.obj(device)
        manager = self.manager()
        ip4 = dbus.ObjectPath(IP4_PATH)

        def ip_config():
            self.set_props(self.obj(ac_path), ACTIVE_IFACE, {'Ip4Config': ip4})
            self.set_device_state(dev, DEV_IP_CONFIG, extra={'Ip4Config': ip4})

        def activated():
            self.activations.pop(device, None)
            self.set_props(self.obj(ac_path), ACTIVE_IFACE, {'Default': dbus.Boolean(True)})
            self.set_ac_state(ac_path, AC_ACTIVATED)
            self.set_device_state(dev, DEV_ACTIVATED)
            if int(manager.props[NM_IFACE]['State']) != NM_STATE_CONNECTED_GLOBAL:
                self.root.SetGlobalConnectionState(dbus.UInt32(NM_STATE_CONNECTED_GLOBAL))
        return [(at_ms, ip_config), (at_ms + self.step_ms, activated)]

    def activate(self, manager, profile, device, ap, immediate=False):
        '''Manager.ActivateConnection: answers with the new active connection
        at once; the device then walks through its states on timers.'''
        del manager
        conn, device, ap = self.check_activation(profile, device, ap)
        dev = self.obj(device)
        if str(dev.props[DEVICE_IFACE]['ActiveConnection']) != '/':
            self.tear_down(device, DEV_DISCONNECTED, REASON_NEW_ACTIVATION)
        settings = conn.settings['connection']
        ac_path = self.next_path('ac', f'{NM_OBJ}/ActiveConnection')
        self.add_object(ac_path, ACTIVE_IFACE, {
            'Connection': dbus.ObjectPath(conn.path),
            'SpecificObject': dbus.ObjectPath(ap),
            'Id': dbus.String(settings.get('id', '')),
            'Uuid': dbus.String(settings.get('uuid', '')),
            'Type': dbus.String(settings['type']),
            'Devices': dbus.Array([dbus.ObjectPath(device)], signature='o'),
            'State': dbus.UInt32(AC_ACTIVATING),
            'StateFlags': dbus.UInt32(0),
            'Default': dbus.Boolean(False),
            'Default6': dbus.Boolean(False),
            'Ip4Config': dbus.ObjectPath('/'),
            'Ip6Config': dbus.ObjectPath('/'),
            'Dhcp4Config': dbus.ObjectPath('/'),
            'Dhcp6Config': dbus.ObjectPath('/'),
            'Vpn': dbus.Boolean(False),
            'Master': dbus.ObjectPath('/'),
        }, [])
        manager = self.manager()
        acs = dbus.Array(list(manager.props[NM_IFACE]['ActiveConnections']) + [dbus.ObjectPath(ac_path)],
                         signature='o')
        self.set_props(manager, NM_IFACE, {'ActiveConnections': acs})
        self.set_props(dev, DEVICE_IFACE, {'ActiveConnection': dbus.ObjectPath(ac_path)})

        def prepare():
            self.set_props(dev, WIFI_IFACE, {'ActiveAccessPoint': dbus.ObjectPath(ap)})
            self.set_device_state(dev, DEV_PREPARE)

        step = self.step_ms
        steps = [(step // 6, prepare), (step, lambda: self.set_device_state(dev, DEV_CONFIG))]
        fail_reason = self.fail_next_activation
        self.fail_next_activation = None
        if fail_reason is not None:
            # The supplicant gives up without NetworkManager blaming the
            # secret: failed straight from config, no need-auth, no agent asked.
            steps.append((2 * step, lambda: self.fail_activation(device, ac_path, fail_reason)))
        elif self.passphrase_ok(conn, ap):
            steps += self.connected_steps(device, ac_path, 2 * step)
        else:
            # The supplicant's handshake fails: the secret is asked for.
            steps.append((2 * step, lambda: self.need_secrets(device, ac_path, conn, ap)))
        self.run_steps(device, steps, immediate)
        return dbus.ObjectPath(ac_path)

    # --- secrets: the registered agents are asked, as NetworkManager does ---

    def need_secrets(self, device, ac_path, conn, ap):
        '''need-auth: a refused (or missing) secret is asked of the agents,
        the last registered first.'''
        self.activations.pop(device, None)
        setting, _key, stored = self.secret_of(conn)
        refused = stored is not None
        flags = SECRETS_ALLOW_INTERACTION | SECRETS_USER_REQUESTED | (SECRETS_REQUEST_NEW if refused else 0)
        # A refused key: the supplicant disconnected during the handshake.
        self.set_device_state(self.obj(device), DEV_NEED_AUTH,
                              REASON_SUPPLICANT_DISCONNECT if refused else REASON_NONE)
        request = {'device': device, 'ac': ac_path, 'conn': conn, 'ap': ap, 'setting': setting, 'flags': flags,
                   'asked': set(), 'agent': None, 'timer': None, 'record': None}
        self.asking[device] = request
        self.ask_next_agent(request)

    def ask_next_agent(self, request):
        device = request['device']
        if self.asking.get(device) is not request:
            return
        request['agent'] = None
        candidates = [a for a in reversed(self.agents) if a['name'] not in request['asked']]
        if not candidates:
            del self.asking[device]
            self.fail_for_secrets(request)
            return
        agent = candidates[0]
        request['asked'].add(agent['name'])
        request['agent'] = agent
        conn = request['conn']
        record = {'time': time.time(), 'agent': agent['name'], 'identifier': agent['identifier'],
                  'profile': conn.path, 'setting': request['setting'], 'flags': request['flags'], 'outcome': 'pending'}
        self.secret_requests.append(record)
        request['record'] = record

        def timed_out():
            request['timer'] = None
            if self.asking.get(device) is request and request['agent'] is agent:
                record['outcome'] = 'timed out'
                self.ask_next_agent(request)
        request['timer'] = self.later(self.agent_timeout_ms, timed_out)
        # The profile as stored, with its secrets (the daemon gives an agent
        # the system-owned secrets it has, also a refused one).
        self.bus().call_async(
            agent['name'], SECRET_AGENT_PATH, SECRET_AGENT_IFACE, 'GetSecrets', 'a{sa{sv}}osasu',
            (_settings_copy(conn.settings, strip_secrets=False), dbus.ObjectPath(conn.path), request['setting'],
             dbus.Array([], signature='s'), dbus.UInt32(request['flags'])),
            reply_handler=lambda secrets: self.agent_answered(request, agent, secrets),
            error_handler=lambda error: self.agent_failed(request, agent, error),
            timeout=self.agent_timeout_ms / 1000 + 60)

    def still_asking(self, request, agent):
        if self.asking.get(request['device']) is not request or request['agent'] is not agent:
            return False
        if request['timer'] is not None:
            self.cancel(request['timer'])
            request['timer'] = None
        return True

    def agent_answered(self, request, agent, secrets):
        if not self.still_asking(request, agent):
            return
        device, conn, setting = request['device'], request['conn'], request['setting']
        del self.asking[device]
        section = secrets.get(setting, {})
        if SECRET_KEYS[setting] not in section:
            request['record']['outcome'] = 'answer without the secret'
            self.fail_for_secrets(request)
            return
        request['record']['outcome'] = 'secrets'
        # Kept in the profile (same object), as the daemon keeps system-owned secrets.
        stored = conn.settings.setdefault(setting, dbus.Dictionary({}, signature='sv'))
        for key, value in section.items():
            stored[str(key)] = value
        conn.EmitSignal(CONN_IFACE, 'Updated', '', [])
        self.associate_again(device, request['ac'], conn, request['ap'])

    def agent_failed(self, request, agent, error):
        if not self.still_asking(request, agent):
            return
        name = error.get_dbus_name() if isinstance(error, dbus.exceptions.DBusException) else None
        request['record']['outcome'] = name or str(error)
        if name == AGENT_USER_CANCELED:
            # The user said no: no other agent is asked.
            del self.asking[request['device']]
            self.fail_for_secrets(request)
            return
        self.ask_next_agent(request)

    def associate_again(self, device, ac_path, conn, ap):
        '''With the agent's secret the device starts over: prepare and config
        at once, then connected, or asked again a step later.'''
        dev = self.obj(device)
        self.set_device_state(dev, DEV_PREPARE)
        self.set_device_state(dev, DEV_CONFIG)
        step = self.step_ms
        if self.passphrase_ok(conn, ap):
            steps = self.connected_steps(device, ac_path, step)
        else:
            steps = [(step, lambda: self.need_secrets(device, ac_path, conn, ap))]
        self.run_steps(device, steps)

    def fail_activation(self, device, ac_path, reason):
        '''failed (120) for `reason`, then disconnected a millisecond later.'''
        dev = self.obj(device)

        def disconnected():
            self.activations.pop(device, None)
            self.tear_down(device, DEV_DISCONNECTED, REASON_NONE)
        self.set_device_state(dev, DEV_FAILED, reason)
        self.set_ac_state(ac_path, AC_DEACTIVATED, AC_REASON_DEVICE_DISCONNECTED)
        self.activations[device] = [self.later(1, disconnected)]

    def fail_for_secrets(self, request):
        '''No secret: failed (no-secrets) within a millisecond, then disconnected.'''
        device = request['device']
        dev = self.obj(device)

        def disconnected():
            self.activations.pop(device, None)
            self.tear_down(device, DEV_DISCONNECTED, REASON_NONE)

        def failed():
            self.set_device_state(dev, DEV_FAILED, REASON_NO_SECRETS)
            self.set_ac_state(request['ac'], AC_DEACTIVATED, AC_REASON_DEVICE_DISCONNECTED)
            self.activations[device] = [self.later(1, disconnected)]
        self.activations[device] = [self.later(1, failed)]

    def drop_secret_request(self, device, outcome):
        '''The activation ends while an agent is asked: the agent is told
        (CancelGetSecrets), its answer ignored.'''
        request = self.asking.pop(device, None)
        if request is None:
            return
        if request['timer'] is not None:
            self.cancel(request['timer'])
            request['timer'] = None
        agent = request['agent']
        if agent is None:
            return
        request['record']['outcome'] = outcome
        self.cancel_get_secrets(agent, request)

    def cancel_get_secrets(self, agent, request):
        self.bus().call_async(agent['name'], SECRET_AGENT_PATH, SECRET_AGENT_IFACE, 'CancelGetSecrets', 'os',
                              (dbus.ObjectPath(request['conn'].path), request['setting']),
                              reply_handler=lambda *_: None, error_handler=lambda _error: None)

    def tear_down(self, device, final_state, reason):
        '''Ends the device's activation or connection: timers stop, a secret
        request is cancelled, the active connection goes. final_state None: a
        new activation follows at once.'''
        for source in self.activations.pop(device, []):
            self.cancel(source)
        self.drop_secret_request(device, 'cancelled')
        dev = self.obj(device)
        ac_path = str(dev.props[DEVICE_IFACE]['ActiveConnection'])
        if WIFI_IFACE in dev.props:
            self.set_props(dev, WIFI_IFACE, {'ActiveAccessPoint': dbus.ObjectPath('/')})
        detach = {'ActiveConnection': dbus.ObjectPath('/'), 'Ip4Config': dbus.ObjectPath('/')}
        if final_state is not None:
            if DEV_PREPARE <= int(dev.props[DEVICE_IFACE]['State']) <= DEV_ACTIVATED:
                self.set_device_state(dev, DEV_DEACTIVATING, reason)
            self.set_device_state(dev, final_state, reason, extra=detach)
        else:
            self.set_props(dev, DEVICE_IFACE, detach)
        if ac_path == '/' or ac_path not in self.objects:
            return
        if int(self.obj(ac_path).props[ACTIVE_IFACE]['State']) != AC_DEACTIVATED:
            self.set_ac_state(ac_path, AC_DEACTIVATED, 2)  # reason: user disconnected
        manager = self.manager()
        acs = dbus.Array([p for p in manager.props[NM_IFACE]['ActiveConnections'] if p != ac_path], signature='o')
        self.set_props(manager, NM_IFACE, {'ActiveConnections': acs})
        self.remove_object(ac_path)

    # --- the agent manager -----------------------------------------------

    def bus(self):
        return self.root.bus_name.get_bus()

    def install_agent_manager(self):
        '''org.freedesktop.NetworkManager.AgentManager: agents are kept by
        their unique name and identifier until they unregister or leave.'''
        methods = [
            ('Register', 's', '', lambda _obj, identifier: self.register_agent(identifier, 0)),
            ('RegisterWithCapabilities', 'su', '', lambda _obj, identifier, caps: self.register_agent(identifier, caps)),
            ('Unregister', '', '', lambda _obj: self.unregister_agent()),
        ]
        obj = self.add_object(AGENT_MANAGER_PATH, AGENT_MANAGER_IFACE, {}, methods)
        for name, _in, _out, _code in methods:
            # dbus-python passes the caller's unique name on to the call hook.
            obj.methods[AGENT_MANAGER_IFACE][name][3]._dbus_sender_keyword = 'sender'  # pylint: disable=protected-access
        self.bus().add_signal_receiver(self.name_owner_changed, 'NameOwnerChanged', 'org.freedesktop.DBus',
                                       'org.freedesktop.DBus', '/org/freedesktop/DBus')

    def unix_user(self, name):
        try:
            return int(self.bus().call_blocking('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus',
                                                'GetConnectionUnixUser', 's', [name]))
        except dbus.exceptions.DBusException:
            return None

    def register_agent(self, identifier, capabilities):
        sender = str(self.sender)
        error = identifier_error(identifier)
        if error:
            raise _dbus_error(AGENT_MANAGER_IFACE + '.InvalidIdentifier', error)
        uid = self.unix_user(sender)
        # One agent per identifier and user, whichever connection registers it.
        if any(a['identifier'] == str(identifier) and a['uid'] == uid for a in self.agents):
            raise _dbus_error(AGENT_MANAGER_IFACE + '.PermissionDenied',
                              'An agent with this ID is already registered for this user.')
        self.agents.append({'name': sender, 'identifier': str(identifier), 'capabilities': int(capabilities),
                            'uid': uid, 'time': time.time()})

    def unregister_agent(self):
        sender = str(self.sender)
        for agent in self.agents:
            if agent['name'] == sender:
                self.forget_agent(agent, 'unregistered', tell=True)
                return
        raise _dbus_error(AGENT_MANAGER_IFACE + '.NotRegistered', 'Caller is not registered as an Agent')

    def name_owner_changed(self, name, _old, new):
        if new or not str(name).startswith(':'):
            return
        for agent in [a for a in self.agents if a['name'] == str(name)]:
            self.forget_agent(agent, 'agent left the bus', tell=False)

    def forget_agent(self, agent, outcome, tell):
        '''The agent goes; a request it was asked moves to the next agent.'''
        self.agents.remove(agent)
        for request in list(self.asking.values()):
            if request['agent'] is not agent:
                continue
            if request['timer'] is not None:
                self.cancel(request['timer'])
                request['timer'] = None
            request['record']['outcome'] = outcome
            if tell:
                self.cancel_get_secrets(agent, request)
            self.ask_next_agent(request)

    def disconnect(self, dev):
        '''Device.Disconnect: takes effect before the answer.'''
        if str(dev.props[DEVICE_IFACE]['ActiveConnection']) == '/':
            raise _dbus_error('org.freedesktop.NetworkManager.Device.NotActive', 'This device is not active')
        self.tear_down(dev.path, DEV_DISCONNECTED, REASON_USER_REQUESTED)

    def deactivate(self, _manager, ac_path):
        ac = self.objects.get(str(ac_path))
        if ac is None or ACTIVE_IFACE not in ac.props:
            raise _dbus_error('org.freedesktop.NetworkManager.ConnectionNotActive',
                              f'The connection \'{ac_path}\' was not active')
        for dev_path in ac.props[ACTIVE_IFACE]['Devices']:
            self.tear_down(str(dev_path), DEV_DISCONNECTED, REASON_USER_REQUESTED)

    def add_and_activate(self, manager, settings, device, ap):
        path = self.add_connection(self.settings(), settings)
        return (path, self.activate(manager, path, device, ap))

    # --- control (org.freedesktop.DBus.Mock on /org/freedesktop) ----------

    def control_methods(self):
        sim = self

        def refuse(_root, member, error, message):
            sim.refused[str(member)] = (str(error) or REFUSAL_ERRORS.get(str(member), REFUSAL_DEFAULT_ERROR),
                                        str(message) or REFUSAL_MESSAGE)

        def allow(_root, member):
            if member:
                sim.refused.pop(str(member), None)
            else:
                sim.refused.clear()

        def add_ap_with_flags(_root, ssid, strength, passphrase, freq, bssid, wpa, rsn):
            devices = sim.wifi_devices()
            if not devices:
                raise _dbus_error('org.freedesktop.NetworkManager.UnknownDevice', 'no Wi-Fi device')
            n = sim.counters['ap'] + 1
            bssid = str(bssid) or f'02:11:22:33:{n // 256:02X}:{n % 256:02X}'
            return dbus.ObjectPath(sim.add_access_point(devices[0], bytes(ssid), str(passphrase) or None, bssid,
                                                        int(freq) or 2462, int(strength), int(wpa), int(rsn)))

        def add_ap(root, ssid, strength, passphrase, freq, bssid, enterprise):
            rsn = (SEC_WPA2_EAP if enterprise else SEC_WPA2_PSK) if passphrase else SEC_NONE
            return add_ap_with_flags(root, ssid, strength, passphrase, freq, bssid, SEC_NONE, rsn)

        def remove_ap(_root, ssid):
            return dbus.UInt32(sim.remove_access_points(bytes(ssid)))

        def passphrases(_root):
            out = []
            for dev_path in sim.wifi_devices():
                shown = [(p, sim.obj(p).props[AP_IFACE]) for p in sim.obj(dev_path).props[WIFI_IFACE]['AccessPoints']]
                hidden = [(p, props) for p, props in sim.hidden_aps.get(dev_path, [])]
                for path, props in shown + hidden:
                    if str(path) in sim.passphrases:
                        item = (bytes(int(b) for b in props['Ssid']), sim.passphrases[str(path)])
                        if item not in out:
                            out.append(item)
            return dbus.Array([dbus.Struct((dbus.ByteArray(s), dbus.String(p)), signature='ays')
                               for s, p in out], signature='(ays)')

        def calls(_root):
            return json.dumps([[t, p, i, m, _plain(a)] for t, p, i, m, a in sim.calls], ensure_ascii=False)

        def clear_calls(_root):
            sim.calls.clear()
            sim.secret_requests.clear()

        def timing(_root, step_ms, scan_ms, agent_timeout_ms):
            sim.step_ms, sim.scan_ms = int(step_ms), int(scan_ms)
            sim.agent_timeout_ms = int(agent_timeout_ms)

        def agents(_root):
            return json.dumps([{k: a[k] for k in ('name', 'identifier', 'capabilities', 'uid', 'time')}
                               for a in sim.agents])

        def secret_requests(_root):
            return json.dumps(sim.secret_requests)

        def fail_next(_root, reason):
            sim.fail_next_activation = int(reason)

        def connect_now(_root, profile, device, ap):
            return sim.activate(sim.manager(), profile, device, ap, immediate=True)

        def get_launch(_root):
            log = None
            try:
                target = os.readlink('/proc/self/fd/1')
                if os.path.isfile(target):
                    log = target
            except OSError:
                pass
            return json.dumps({'argv': [sys.executable, '-m', 'dbusmock'] + sys.argv[1:], 'log': log,
                               'setup': sim.config.get('setup', {})})

        def exit_now(_root):
            from gi.repository import GLib  # pylint: disable=import-outside-toplevel

            def leave():
                sim.root.log('exit')
                if sim.root.logfile:
                    sim.root.logfile.flush()
                sys.stdout.flush()
                sim.root.bus_name.get_bus().flush()
                os._exit(0)  # pylint: disable=protected-access
            GLib.idle_add(leave)

        return [('SimRefuse', 'sss', '', refuse), ('SimAllow', 's', '', allow),
                ('SimAddAccessPoint', 'ayysusb', 'o', add_ap),
                ('SimAddAccessPointWithFlags', 'ayysusuu', 'o', add_ap_with_flags),
                ('SimRemoveAccessPoints', 'ay', 'u', remove_ap),
                ('SimPassphrases', '', 'a(ays)', passphrases), ('SimCalls', '', 's', calls),
                ('SimClearCalls', '', '', clear_calls), ('SimTiming', 'uuu', '', timing),
                ('SimAgents', '', 's', agents), ('SimSecretRequests', '', 's', secret_requests),
                ('SimConnectNow', 'ooo', 'o', connect_now), ('SimFailNextActivation', 'u', '', fail_next), ('SimGetLaunch', '', 's', get_launch),
                ('SimExit', '', '', exit_now)]

    # --- set-up --------------------------------------------------------

    def install(self):
        self.hook_calls()
        for name, in_sig, out_sig, func in self.control_methods():
            self.root.AddMethod(MOCK_IFACE, name, in_sig, out_sig, func)
        manager = self.manager()
        manager.AddMethod(NM_IFACE, 'ActivateConnection', 'ooo', 'o', _fn(self.activate))
        manager.AddMethod(NM_IFACE, 'DeactivateConnection', 'o', '', _fn(self.deactivate))
        manager.AddMethod(NM_IFACE, 'AddAndActivateConnection', 'a{sa{sv}}oo', 'oo', _fn(self.add_and_activate))
        manager.AddMethod(NM_IFACE, 'GetAllDevices', '', 'ao', lambda m: m.props[NM_IFACE]['AllDevices'])
        self.set_props(manager, NM_IFACE, {'AllDevices': dbus.Array([], signature='o')})
        sobj = self.settings()
        sobj.AddMethod(NM_SETTINGS_IFACE, 'AddConnection', 'a{sa{sv}}', 'o', _fn(self.add_connection))
        sobj.AddMethod(NM_SETTINGS_IFACE, 'AddConnectionUnsaved', 'a{sa{sv}}', 'o', _fn(self.add_connection))
        self.install_agent_manager()
        self.add_object(IP4_PATH, IP4_IFACE, {
            'AddressData': dbus.Array([dbus.Dictionary({'address': dbus.String('192.168.20.37'),
                                                        'prefix': dbus.UInt32(24)}, signature='sv')],
                                      signature='a{sv}'),
            'Addresses': dbus.Array([dbus.Array([dbus.UInt32(0x2514a8c0), dbus.UInt32(24), dbus.UInt32(0x0114a8c0)],
                                                signature='u')], signature='au'),
            'Gateway': dbus.String('192.168.20.1'),
            'NameserverData': dbus.Array([dbus.Dictionary({'address': dbus.String('192.168.20.1')},
                                                          signature='sv')], signature='a{sv}'),
            'Domains': dbus.Array([], signature='s'),
            'Searches': dbus.Array([], signature='s'),
            'RouteData': dbus.Array([], signature='a{sv}'),
        }, [])
        setup = self.config.get('setup', {})
        if setup.get('nm', 'mock') == 'empty':
            return
        dev = self.add_wifi_device('wlan0')
        home = None
        for ssid, passphrase, bssid, freq, strength, wpa, rsn, visible in ACCESS_POINTS:
            ap = self.add_access_point(dev, ssid.encode('utf-8'), passphrase, bssid, freq, strength, wpa, rsn,
                                       visible)
            if ssid == SAVED_SSID and home is None:
                home = ap
        profile = self.add_connection(self.settings(), saved_profile(SAVED_SSID, self.passphrases[home],
                                                                     SAVED_UUID))
        if setup.get('connected'):
            self.activate(manager, profile, dev, home, immediate=True)


def saved_profile(ssid, psk=None, uuid_text=None, ctype='802-11-wireless', omit=()):
    '''A profile with every section, as NetworkManager keeps one.'''
    import uuid  # pylint: disable=import-outside-toplevel
    conn = {'id': dbus.String(ssid), 'uuid': dbus.String(uuid_text or str(uuid.uuid4())),
            'type': dbus.String(ctype), 'autoconnect': dbus.Boolean(False),
            'permissions': dbus.Array([], signature='s'), 'timestamp': dbus.UInt64(1718000000)}
    settings = {'connection': dbus.Dictionary(conn, signature='sv')}
    if ctype == '802-11-wireless':
        settings['802-11-wireless'] = dbus.Dictionary({
            'ssid': dbus.ByteArray(ssid.encode('utf-8')) if isinstance(ssid, str) else dbus.ByteArray(ssid),
            'mode': dbus.String('infrastructure'),
            'hidden': dbus.Boolean(False),
            'seen-bssids': dbus.Array([], signature='s'),
        }, signature='sv')
        if psk is not None:
            settings['802-11-wireless']['security'] = dbus.String('802-11-wireless-security')
            settings['802-11-wireless-security'] = dbus.Dictionary({
                'key-mgmt': dbus.String('wpa-psk'),
                'auth-alg': dbus.String('open'),
                'psk': dbus.String(psk),
            }, signature='sv')
    elif ctype == 'vpn':
        settings['vpn'] = dbus.Dictionary({
            'service-type': dbus.String('org.freedesktop.NetworkManager.openvpn'),
            'data': dbus.Dictionary({'remote': 'vpn.example.invalid', 'connection-type': 'tls'}, signature='ss'),
        }, signature='sv')
    elif ctype == '802-3-ethernet':
        settings['802-3-ethernet'] = dbus.Dictionary({'auto-negotiate': dbus.Boolean(False)}, signature='sv')
    settings['ipv4'] = dbus.Dictionary({'method': dbus.String('auto'),
                                        'addresses': dbus.Array([], signature='au')}, signature='sv')
    settings['ipv6'] = dbus.Dictionary({'method': dbus.String('auto'),
                                        'addr-gen-mode': dbus.Int32(1)}, signature='sv')
    for section in omit:
        settings.pop(section, None)
    return dbus.Dictionary(settings, signature='sa{sv}')


def mock_install(root, config_json):
    '''Entry point inside the mock (root: the /org/freedesktop mock object).'''
    sim = NmSim(root, json.loads(config_json))
    root.nmsim = sim
    sim.install()


# The method that loads this file into the mock; the module stays alive with
# the functions the mock's methods point at.
INSTALL_CODE = '''
import importlib.util
spec = importlib.util.spec_from_file_location('orvek_nmsim', str(args[0]))
module = importlib.util.module_from_spec(spec)
spec.loader.exec_module(module)
self.nmsim_module = module
module.mock_install(self, args[1])
'''


def install_networkmanager_sim(bus, setup):
    '''Loads the simulation into the running NetworkManager mock and sets it up
    (setup: {"nm": "mock"|"empty", "connected": bool}). Used by nm-sim restart too.'''
    root = bus.get_object(NM_BUS, NM_ROOT, introspect=False)
    root.AddMethod(MOCK_IFACE, 'SimInstall', 'ss', '', INSTALL_CODE, dbus_interface=MOCK_IFACE)
    root.SimInstall(os.path.abspath(__file__), json.dumps({'setup': setup}), dbus_interface=MOCK_IFACE)
    root.SimClearCalls(dbus_interface=MOCK_IFACE)


def networkmanager_passphrases(bus):
    root = bus.get_object(NM_BUS, NM_ROOT, introspect=False)
    return [(bytes(ssid), str(p)) for ssid, p in root.SimPassphrases(dbus_interface=MOCK_IFACE, byte_arrays=True)]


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
                                stdin=subprocess.DEVNULL, preexec_fn=private_bus.die_with_parent)
        self.children.append((name, proc))
        return proc

    def start_bus(self):
        proc, self.address, self.bus = private_bus.start(os.path.join(self.tmpdir, 'bus.conf'),
                                                         'unix:tmpdir=' + self.tmpdir, self.log_path('dbus-daemon'))
        self.children.append(('dbus-daemon', proc))
        if not self.address:
            raise RuntimeError('dbus-daemon did not start')
        self.env['DBUS_SYSTEM_BUS_ADDRESS'] = self.address

    def wait_for_name(self, name, proc, timeout=60.0):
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

    def networkmanager_launch(self):
        '''How the mock is started, also by "nm-sim start" (the Wi-Fi device unless --nm=empty).'''
        return {'argv': self.template_argv('networkmanager', {'Version': '1.42.4'}),
                'log': self.log_path('networkmanager'),
                'setup': {'nm': 'empty' if self.args.nm == 'empty' else 'mock', 'connected': self.args.connected}}

    def start_networkmanager(self):
        launch = self.networkmanager_launch()
        self.wait_for_name(NM_BUS, self.spawn('networkmanager', launch['argv']))
        install_networkmanager_sim(self.bus, launch['setup'])

    def networkmanager_passphrases(self):
        if self.args.nm != 'mock':
            return []
        return networkmanager_passphrases(self.bus)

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
        private_bus.adopt_orphans()
        self.start_bus()
        # "orvek-cm start" launches the stand-in this way (also after --no-cm).
        self.env['ORVEK_CM_LAUNCH'] = json.dumps({'argv': self.connectivity_argv(),
                                                  'log': self.log_path('connectivity')})
        # "nm-sim start" launches the mock this way (also after --no-nm and --hung-nm).
        self.env['ORVEK_NM_LAUNCH'] = json.dumps(self.networkmanager_launch())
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
        strays = [pid for pid in private_bus.child_pids() if pid not in known]
        for pid in strays:
            try:
                os.kill(pid, signal.SIGTERM)
                os.kill(pid, signal.SIGCONT)  # a stopped mock ("nm-sim restart --stopped") ends at once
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
        for ssid, passphrase in services.networkmanager_passphrases():
            print(f'Wi-Fi passphrase: {ssid.decode("utf-8", "backslashreplace")} = {passphrase}',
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
