#!/usr/bin/python3
'''The simulated NetworkManager's secret agents and wrong passphrases, as
Debian's NetworkManager 1.42 handles them (measured on the real daemon of
sim/with-real-networkmanager.sh: the order of device states and reasons, the
agents asked, their flags and what their answers do).

Run under sim/with-services.sh, one test a run:
    sim/with-services.sh --no-cm --no-logind -- tests/harness/sim_secret_agent_test.py TEST

The agent-manager answers are checked against the real daemon too:
    sim/with-real-networkmanager.sh -- tests/harness/sim_secret_agent_test.py --real AgentManagerTest

Passphrases are compared, never printed.
'''

import os
import subprocess
import sys
import time
import unittest

import dbus
import dbus.bus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

HERE = os.path.dirname(os.path.abspath(__file__))
NM_SIM = os.path.join(HERE, '..', '..', 'sim', 'nm-sim')
NM = 'org.freedesktop.NetworkManager'
NM_PATH = '/org/freedesktop/NetworkManager'
SETTINGS_PATH = NM_PATH + '/Settings'
AGENT_MANAGER_PATH = NM_PATH + '/AgentManager'
AGENT_MANAGER = NM + '.AgentManager'
SECRET_AGENT = NM + '.SecretAgent'
DEVICE = NM + '.Device'
WLAN0 = NM_PATH + '/Devices/wlan0'
PROPS = 'org.freedesktop.DBus.Properties'
SECURITY = '802-11-wireless-security'

# A loaded 2-core machine: every wait is bounded generously and ends as soon
# as its condition holds.
WAIT_S = 60.0

# NMDeviceState, NMDeviceStateReason, NMActiveConnectionStateReason.
DISCONNECTED, PREPARE, CONFIG, NEED_AUTH, IP_CONFIG = 30, 40, 50, 60, 70
ACTIVATED, DEACTIVATING, FAILED = 100, 110, 120
NONE, NO_SECRETS, SUPPLICANT_DISCONNECT, USER_REQUESTED = 0, 7, 8, 39
AC_DEACTIVATED, AC_DEVICE_DISCONNECTED = 4, 3
# NMSecretAgentGetSecretsFlags.
ALLOW_INTERACTION, REQUEST_NEW, USER_REQUESTED_FLAG = 0x1, 0x2, 0x4

# The simulated café network and its passphrase (sim/services.py).
CAFE = 'Café-Gäste'
CAFE_PASSPHRASE = 'gaeste-wlan-42'
WRONG = 'not-the-cafe-passphrase'
WRONG_AGAIN = 'still-not-the-passphrase'

dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
REAL = False


def address():
    return os.environ['DBUS_SYSTEM_BUS_ADDRESS']


def wait_until(what, predicate, timeout=WAIT_S):
    '''Runs the main loop until predicate() holds; fails after timeout.'''
    context = GLib.MainContext.default()
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f'not within {timeout:g} s: {what}')
        context.iteration(False) or time.sleep(0.005)


def settle(bus):
    '''One round trip to the NetworkManager process: what it sent before is in.'''
    done = []
    bus.call_async(NM, NM_PATH, PROPS, 'Get', 'ss', (NM, 'Version'),
                   lambda _v: done.append(1), lambda _e: done.append(1))
    wait_until('NetworkManager answers', lambda: done)
    for _ in range(50):
        GLib.MainContext.default().iteration(False)


def nm_sim(*args):
    result = subprocess.run([sys.executable, NM_SIM, *args], capture_output=True, text=True, check=False,
                            timeout=WAIT_S)
    if result.returncode != 0:
        raise AssertionError(f'nm-sim {args[0]} failed: {result.stderr.strip()}')
    return result.stdout


def secret_requests():
    '''nm-sim secret-requests: (agent, identifier, profile, setting, flags, outcome) per call.'''
    rows = []
    for line in nm_sim('secret-requests').splitlines():
        _time, agent, identifier, profile, setting, flags, outcome = line.split(' ', 6)
        rows.append((agent, identifier, profile, setting, int(flags.removeprefix('flags='), 16), outcome))
    return rows


def plain(value):
    '''D-Bus values as plain Python, byte arrays as bytes.'''
    if isinstance(value, (bytes, dbus.ByteArray)):
        return bytes(value)
    if isinstance(value, dbus.Array) and value.signature == 'y':
        return bytes(int(b) for b in value)
    if isinstance(value, dict):
        return {str(k): plain(v) for k, v in value.items()}
    if isinstance(value, (list, tuple)):
        return [plain(v) for v in value]
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (int, float)):
        return int(value) if isinstance(value, int) else float(value)
    return str(value)


def profile_settings(ssid, psk=None, key_mgmt='wpa-psk'):
    settings = {
        'connection': dbus.Dictionary({'id': ssid, 'type': '802-11-wireless'}, signature='sv'),
        '802-11-wireless': dbus.Dictionary({'ssid': dbus.ByteArray(ssid.encode('utf-8')),
                                            'mode': 'infrastructure'}, signature='sv'),
        'ipv4': dbus.Dictionary({'method': 'auto'}, signature='sv'),
        'ipv6': dbus.Dictionary({'method': 'auto'}, signature='sv'),
    }
    if key_mgmt:
        security = {'key-mgmt': key_mgmt, 'auth-alg': 'open'}
        if psk is not None:
            security['psk'] = psk
        settings[SECURITY] = dbus.Dictionary(security, signature='sv')
    return dbus.Dictionary(settings, signature='sa{sv}')


class SecretAgent(dbus.service.Object):
    '''A secret agent on a bus connection of its own. Each GetSecrets takes the
    next answer: a passphrase (text), an error name (containing a dot and no
    space: "org.…"), or None: no answer at all.'''

    def __init__(self, identifier, answers=(), register=True):
        self.bus = dbus.bus.BusConnection(address())
        super().__init__(self.bus, '/org/freedesktop/NetworkManager/SecretAgent')
        self.identifier = identifier
        self.answers = list(answers)
        self.requests = []   # (connection, profile, setting, hints, flags)
        self.cancels = []    # (profile, setting)
        self.pending = []
        if register:
            self.manager().Register(identifier, dbus_interface=AGENT_MANAGER)

    def manager(self):
        return self.bus.get_object(NM, AGENT_MANAGER_PATH, introspect=False)

    def unique_name(self):
        return self.bus.get_unique_name()

    @dbus.service.method(SECRET_AGENT, in_signature='a{sa{sv}}osasu', out_signature='a{sa{sv}}',
                         async_callbacks=('reply', 'error'))
    def GetSecrets(self, connection, profile, setting, hints, flags, reply, error):  # noqa: N802 pylint: disable=invalid-name,too-many-arguments
        self.requests.append((connection, str(profile), str(setting), list(hints), int(flags)))
        answer = self.answers.pop(0) if self.answers else None
        if answer is None:
            self.pending.append((reply, error))
        elif answer.startswith('org.') and ' ' not in answer:
            error(dbus.exceptions.DBusException('refused by the test agent', name=answer))
        else:
            reply(dbus.Dictionary({setting: dbus.Dictionary({'psk': answer}, signature='sv')}, signature='sa{sv}'))

    @dbus.service.method(SECRET_AGENT, in_signature='os')
    def CancelGetSecrets(self, profile, setting):  # noqa: N802 pylint: disable=invalid-name
        self.cancels.append((str(profile), str(setting)))

    @dbus.service.method(SECRET_AGENT, in_signature='a{sa{sv}}o')
    def SaveSecrets(self, _connection, _profile):  # noqa: N802 pylint: disable=invalid-name
        pass

    @dbus.service.method(SECRET_AGENT, in_signature='a{sa{sv}}o')
    def DeleteSecrets(self, _connection, _profile):  # noqa: N802 pylint: disable=invalid-name
        pass


class SimTestCase(unittest.TestCase):
    def setUp(self):
        self.bus = dbus.bus.BusConnection(address())
        self.states = []     # (new, old, reason, monotonic time)
        self.ac_states = []  # (state, reason)
        self.updated = []    # profile paths
        self.bus.add_signal_receiver(self.on_state, 'StateChanged', DEVICE, NM, WLAN0)
        self.bus.add_signal_receiver(lambda state, reason: self.ac_states.append((int(state), int(reason))),
                                     'StateChanged', NM + '.Connection.Active', NM)
        self.bus.add_signal_receiver(lambda path=None: self.updated.append(str(path)), 'Updated',
                                     NM + '.Settings.Connection', NM, path_keyword='path')
        settle(self.bus)

    def on_state(self, new, old, reason):
        self.states.append((int(new), int(old), int(reason), time.monotonic()))

    def settings(self):
        return self.bus.get_object(NM, SETTINGS_PATH, introspect=False)

    def connections(self):
        return [str(p) for p in self.settings().ListConnections(dbus_interface=NM + '.Settings')]

    def add(self, settings):
        return str(self.settings().AddConnection(settings, dbus_interface=NM + '.Settings'))

    def activate(self, profile):
        manager = self.bus.get_object(NM, NM_PATH, introspect=False)
        return str(manager.ActivateConnection(dbus.ObjectPath(profile), dbus.ObjectPath(WLAN0),
                                              dbus.ObjectPath('/'), dbus_interface=NM))

    def stored_psk(self, profile):
        secrets = self.bus.get_object(NM, profile, introspect=False).GetSecrets(
            SECURITY, dbus_interface=NM + '.Settings.Connection')
        return secrets.get(SECURITY, {}).get('psk')

    def transitions(self):
        return [(new, reason) for new, _old, reason, _t in self.states]

    def wait_for_state(self, state, after=0):
        wait_until(f'device state {state}', lambda: any(s[0] == state for s in self.states[after:]))

    def assert_failed_for_no_secrets(self, after):
        '''need-auth, then failed for no secrets and disconnected, within
        moments; the active connection goes for "device disconnected".'''
        self.wait_for_state(DISCONNECTED, after)
        tail = self.transitions()[after:]
        self.assertEqual(tail[-2:], [(FAILED, NO_SECRETS), (DISCONNECTED, NONE)], tail)
        self.assertIn((AC_DEACTIVATED, AC_DEVICE_DISCONNECTED), self.ac_states)
        device = self.bus.get_object(NM, WLAN0, introspect=False)
        self.assertEqual(str(device.Get(DEVICE, 'ActiveConnection', dbus_interface=PROPS)), '/')


class AgentManagerTest(SimTestCase):
    '''Register, RegisterWithCapabilities and Unregister answer as the real
    daemon's do (this class runs on both).'''

    def setUp(self):  # pylint: disable=super-init-not-called
        self.bus = dbus.bus.BusConnection(address())

    def call(self, bus, member, *args):
        '''The error name and message of the call, or None when it succeeded.'''
        try:
            getattr(bus.get_object(NM, AGENT_MANAGER_PATH, introspect=False), member)(
                *args, dbus_interface=AGENT_MANAGER)
            return None
        except dbus.exceptions.DBusException as error:
            return error.get_dbus_name(), error.get_dbus_message()

    def test_registration(self):
        denied = (AGENT_MANAGER + '.PermissionDenied', 'An agent with this ID is already registered for this user.')
        not_registered = (AGENT_MANAGER + '.NotRegistered', 'Caller is not registered as an Agent')
        other = dbus.bus.BusConnection(address())
        self.assertEqual(self.call(self.bus, 'Unregister'), not_registered)
        self.assertIsNone(self.call(self.bus, 'Register', 'com.orvek.test'))
        # One agent per identifier and user, from this connection or another.
        self.assertEqual(self.call(self.bus, 'Register', 'com.orvek.test'), denied)
        self.assertEqual(self.call(self.bus, 'RegisterWithCapabilities', 'com.orvek.test', dbus.UInt32(1)), denied)
        self.assertEqual(self.call(other, 'Register', 'com.orvek.test'), denied)
        # Another identifier, also from the same connection, is another agent.
        self.assertIsNone(self.call(self.bus, 'RegisterWithCapabilities', 'com.orvek.second', dbus.UInt32(1)))
        self.assertIsNone(self.call(other, 'Register', 'com.orvek.other'))
        if not REAL:
            self.assertEqual(sorted(line.split()[:2] for line in nm_sim('agents').splitlines()),
                             sorted([[self.bus.get_unique_name(), 'com.orvek.test'],
                                     [self.bus.get_unique_name(), 'com.orvek.second'],
                                     [other.get_unique_name(), 'com.orvek.other']]))
        # Unregister ends one of the caller's agents a call.
        self.assertIsNone(self.call(self.bus, 'Unregister'))
        self.assertIsNone(self.call(self.bus, 'Unregister'))
        self.assertEqual(self.call(self.bus, 'Unregister'), not_registered)
        self.assertIsNone(self.call(self.bus, 'Register', 'com.orvek.test'))

    def test_identifiers(self):
        invalid = AGENT_MANAGER + '.InvalidIdentifier'
        length = 'Identifier length not between 3 and 255 characters (inclusive)'
        cases = [
            ('ab', length),
            ('a' * 256, length),
            ('.abc', "Identifier must not start or end with '.'"),
            ('abc.', "Identifier must not start or end with '.'"),
            ('bad..id', "Identifier contains two '.' characters in sequence"),
            ('a b c', "Identifier contains invalid character ' '"),
            ('a/bc', "Identifier contains invalid character '/'"),
            ('äbc', '[Invalid UTF-8]'),
            ('a' * 255, None),
            ('com.orvek-test_9', None),
        ]
        for identifier, message in cases:
            with self.subTest(identifier=identifier[:20]):
                bus = dbus.bus.BusConnection(address())
                result = self.call(bus, 'Register', identifier)
                self.assertEqual(result, None if message is None else (invalid, message))
                bus.close()

    def test_agent_leaving_the_bus_is_forgotten(self):
        leaving = dbus.bus.BusConnection(address())
        self.assertIsNone(self.call(leaving, 'Register', 'com.orvek.leaving'))
        leaving.close()
        # Its identifier is free again once the daemon has seen it go.
        wait_until('the identifier is free', lambda: self.call(self.bus, 'Register', 'com.orvek.leaving') is None)
        if not REAL:
            self.assertEqual([line.split()[:2] for line in nm_sim('agents').splitlines()],
                             [[self.bus.get_unique_name(), 'com.orvek.leaving']])


class WrongPassphraseTest(SimTestCase):
    '''A refused passphrase: need-auth, the agents asked for a new one.'''

    def test_without_agent_fails_for_no_secrets_at_once(self):
        profile = self.add(profile_settings(CAFE, WRONG))
        self.activate(profile)
        self.wait_for_state(DISCONNECTED)
        self.assertEqual(self.transitions(), [(PREPARE, NONE), (CONFIG, NONE), (NEED_AUTH, SUPPLICANT_DISCONNECT),
                                              (FAILED, NO_SECRETS), (DISCONNECTED, NONE)])
        self.assert_failed_for_no_secrets(0)
        need_auth, failed = self.states[2][3], self.states[3][3]
        self.assertLess(failed - need_auth, 10.0)  # a moment, not a hold
        self.assertEqual(secret_requests(), [])
        self.assertEqual(self.stored_psk(profile), WRONG)

    def test_agent_gives_new_passphrases_until_one_connects(self):
        agent = SecretAgent('com.orvek.test', [WRONG_AGAIN, CAFE_PASSPHRASE])
        before = self.connections()
        profile = self.add(profile_settings(CAFE, WRONG))
        self.activate(profile)
        self.wait_for_state(ACTIVATED)
        self.assertEqual(self.transitions(), [
            (PREPARE, NONE), (CONFIG, NONE), (NEED_AUTH, SUPPLICANT_DISCONNECT),
            (PREPARE, NONE), (CONFIG, NONE), (NEED_AUTH, SUPPLICANT_DISCONNECT),
            (PREPARE, NONE), (CONFIG, NONE), (IP_CONFIG, NONE), (ACTIVATED, NONE)])
        # Asked twice for a new passphrase of the same profile.
        self.assertEqual(len(agent.requests), 2)
        for (connection, path, setting, hints, flags), refused in zip(agent.requests, (WRONG, WRONG_AGAIN)):
            self.assertEqual(path, profile)
            self.assertEqual(setting, SECURITY)
            self.assertEqual(hints, [])
            self.assertEqual(flags, ALLOW_INTERACTION | REQUEST_NEW | USER_REQUESTED_FLAG)
            self.assertEqual(bytes(connection['802-11-wireless']['ssid']), CAFE.encode('utf-8'))
            # The daemon hands the agent the stored (refused) passphrase too.
            self.assertTrue(str(connection[SECURITY]['psk']) == refused, 'not the stored passphrase')
        # Stored in the same profile: no new one, the right passphrase kept.
        self.assertEqual(self.connections(), before + [profile])
        self.assertTrue(self.stored_psk(profile) == CAFE_PASSPHRASE, 'the right passphrase was not stored')
        self.assertEqual(self.updated.count(profile), 2)
        requests = secret_requests()
        self.assertEqual(requests, [(agent.unique_name(), 'com.orvek.test', profile, SECURITY, 0x7, 'secrets')] * 2)
        listing = nm_sim('secret-requests')
        for passphrase in (WRONG, WRONG_AGAIN, CAFE_PASSPHRASE):
            self.assertFalse(passphrase in listing, 'a passphrase in secret-requests')

    def test_missing_passphrase_is_asked_without_request_new(self):
        agent = SecretAgent('com.orvek.test', [CAFE_PASSPHRASE])
        profile = nm_sim('add-profile', CAFE, '--no-psk').strip()
        self.activate(profile)
        self.wait_for_state(ACTIVATED)
        self.assertEqual(self.transitions()[:3], [(PREPARE, NONE), (CONFIG, NONE), (NEED_AUTH, NONE)])
        self.assertEqual([r[4] for r in agent.requests], [ALLOW_INTERACTION | USER_REQUESTED_FLAG])
        self.assertNotIn('psk', agent.requests[0][0][SECURITY])

    def test_an_error_answer_fails_at_once(self):
        errors = ['org.freedesktop.NetworkManager.SecretAgent.UserCanceled',
                  'org.freedesktop.NetworkManager.SecretAgent.NoSecrets',
                  'org.example.Failed']
        agent = SecretAgent('com.orvek.test', errors)
        profile = self.add(profile_settings(CAFE, WRONG))
        for count, error in enumerate(errors, start=1):
            with self.subTest(error=error):
                after = len(self.states)
                self.activate(profile)
                self.assert_failed_for_no_secrets(after)
                self.assertEqual(self.transitions()[after:],
                                 [(PREPARE, NONE), (CONFIG, NONE), (NEED_AUTH, SUPPLICANT_DISCONNECT),
                                  (FAILED, NO_SECRETS), (DISCONNECTED, NONE)])
                self.assertEqual(len(agent.requests), count)
                self.assertEqual(secret_requests()[-1][5], error)
        self.assertEqual(self.connections().count(profile), 1)
        self.assertTrue(self.stored_psk(profile) == WRONG, 'the stored passphrase changed')

    def test_agents_are_asked_last_registered_first(self):
        first = SecretAgent('com.orvek.first', [CAFE_PASSPHRASE, 'org.example.NeverAsked'])
        last = SecretAgent('com.orvek.last', ['org.freedesktop.NetworkManager.SecretAgent.NoSecrets',
                                              'org.freedesktop.NetworkManager.SecretAgent.UserCanceled'])
        profile = self.add(profile_settings(CAFE, WRONG))
        # NoSecrets (or any error but UserCanceled): the next agent is asked.
        self.activate(profile)
        self.wait_for_state(ACTIVATED)
        self.assertEqual([(r[0], r[5]) for r in secret_requests()],
                         [(last.unique_name(), 'org.freedesktop.NetworkManager.SecretAgent.NoSecrets'),
                          (first.unique_name(), 'secrets')])
        # UserCanceled: no other agent is asked.
        connected = len(self.states)
        self.bus.get_object(NM, WLAN0, introspect=False).Disconnect(dbus_interface=DEVICE)
        self.wait_for_state(DISCONNECTED, connected)
        nm_sim('clear-calls')
        self.bus.get_object(NM, profile, introspect=False).Update(
            profile_settings(CAFE, WRONG), dbus_interface=NM + '.Settings.Connection')
        after = len(self.states)
        self.activate(profile)
        self.assert_failed_for_no_secrets(after)
        self.assertEqual([(r[0], r[5]) for r in secret_requests()],
                         [(last.unique_name(), 'org.freedesktop.NetworkManager.SecretAgent.UserCanceled')])
        self.assertEqual(len(first.requests), 1)

    def test_agent_time_out_fails_without_cancelling(self):
        nm_sim('timing', '--agent-timeout-ms', '500')
        agent = SecretAgent('com.orvek.test', [None])
        profile = self.add(profile_settings(CAFE, WRONG))
        self.activate(profile)
        self.assert_failed_for_no_secrets(0)
        self.assertEqual(len(agent.requests), 1)
        self.assertEqual(secret_requests()[0][5], 'timed out')
        settle(agent.bus)
        self.assertEqual(agent.cancels, [])  # the daemon's call just times out

    def test_ending_the_activation_cancels_the_request(self):
        for how in ('disconnect', 'unregister', 'agent leaves'):
            with self.subTest(how=how):
                nm_sim('clear-calls')
                agent = SecretAgent(f'com.orvek.{how.replace(" ", "-")}', [None])
                profile = self.add(profile_settings(CAFE, WRONG))
                after = len(self.states)
                self.activate(profile)
                wait_until('the agent is asked', lambda: agent.requests)  # pylint: disable=cell-var-from-loop
                if how == 'disconnect':
                    self.bus.get_object(NM, WLAN0, introspect=False).Disconnect(dbus_interface=DEVICE)
                    self.wait_for_state(DISCONNECTED, after)
                    self.assertEqual(self.transitions()[after + 3:],
                                     [(DEACTIVATING, USER_REQUESTED), (DISCONNECTED, USER_REQUESTED)])
                    expected = 'cancelled'
                elif how == 'unregister':
                    agent.manager().Unregister(dbus_interface=AGENT_MANAGER)
                    self.assert_failed_for_no_secrets(after)
                    expected = 'unregistered'
                else:
                    agent.bus.close()
                    self.assert_failed_for_no_secrets(after)
                    expected = 'agent left the bus'
                self.assertEqual(secret_requests()[-1][5], expected)
                if how != 'agent leaves':
                    wait_until('CancelGetSecrets', lambda: agent.cancels)  # pylint: disable=cell-var-from-loop
                    self.assertEqual(agent.cancels, [(profile, SECURITY)])
                    if how == 'disconnect':
                        agent.manager().Unregister(dbus_interface=AGENT_MANAGER)

    def test_enterprise_network_asks_for_the_8021x_password(self):
        password = 'corp-password-1'
        nm_sim('add-ap', 'Orvek-Corp', '70', '--secured', password, '--enterprise')
        profile = nm_sim('add-profile', 'Orvek-Corp', '--eap', 'orvek-user').strip()

        class EapAgent(SecretAgent):
            @dbus.service.method(SECRET_AGENT, in_signature='a{sa{sv}}osasu', out_signature='a{sa{sv}}')
            def GetSecrets(self, connection, profile, setting, hints, flags):  # noqa: N802 pylint: disable=invalid-name,too-many-arguments,arguments-differ
                self.requests.append((connection, str(profile), str(setting), list(hints), int(flags)))
                return dbus.Dictionary({setting: dbus.Dictionary({'password': password}, signature='sv')},
                                       signature='sa{sv}')
        agent = EapAgent('com.orvek.test')
        self.activate(profile)
        self.wait_for_state(ACTIVATED)
        self.assertEqual([(r[2], r[4]) for r in agent.requests], [('802-1x', ALLOW_INTERACTION | USER_REQUESTED_FLAG)])


class OtherToolsProfilesTest(SimTestCase):
    '''Profiles other tools wrote: stored and served as given.'''

    def get_settings(self, profile):
        return self.bus.get_object(NM, profile, introspect=False).GetSettings(
            dbus_interface=NM + '.Settings.Connection')

    def test_served_as_written(self):
        without_mode = profile_settings('Orvek-NoMode', 'no-mode-passphrase')
        del without_mode['802-11-wireless']['mode']
        raw = profile_settings('raw', None, key_mgmt=None)
        raw['802-11-wireless']['ssid'] = dbus.ByteArray(b'\xff\xfeA')
        for name, sent in (('no mode', without_mode), ('SSID not UTF-8', raw)):
            with self.subTest(profile=name):
                path = self.add(sent)
                got = plain(self.get_settings(path))
                got['connection'].pop('uuid')  # added when missing, as the daemon does
                expected = plain(sent)
                expected.get(SECURITY, {}).pop('psk', None)  # GetSettings gives no secret
                self.assertEqual(got, expected)

    def test_nm_sim_writes_them_and_they_connect(self):
        ap = nm_sim('add-ap', '--ssid-hex', 'fffe41', '60', '--secured', 'raw-ssid-passphrase').strip()
        access_point = self.bus.get_object(NM, ap, introspect=False)
        self.assertEqual(bytes(access_point.Get(NM + '.AccessPoint', 'Ssid', dbus_interface=PROPS, byte_arrays=True)),
                         b'\xff\xfeA')
        profile = nm_sim('add-profile', '--ssid-hex', 'fffe41', '--no-mode', '--psk', 'raw-ssid-passphrase').strip()
        wireless = self.get_settings(profile)['802-11-wireless']
        self.assertNotIn('mode', wireless)
        self.assertEqual(bytes(wireless['ssid']), b'\xff\xfeA')
        self.activate(profile)
        self.wait_for_state(ACTIVATED)


if __name__ == '__main__':
    if '--real' in sys.argv:
        sys.argv.remove('--real')
        REAL = True
    unittest.main(verbosity=2)
