'''Orvek connectivity manager stand-in (python-dbusmock template)

Serves com.Orvek.Connectivity.Manager at /com/Orvek/Connectivity/Manager on
the system bus: the five signals, the four pairing methods and the two
properties the shell uses. Load it with

    python3 -m dbusmock --system --template sim/orvek_connectivity.py \
        -p '{"announce_ms": 3000, "heartbeat_ms": 5000}'

Parameters (all optional):
  Version       text of the Version property (default "2.3.1-sim")
  pair_delay_ms delay between a pairing reply and its health signals (600)
  announce_ms   period of AvailableScales/AvailableBiosensors, 0 = never (0)
  heartbeat_ms  period of ScaleHealth/BiosensorHealth repeats, 0 = never (0)
  scale_paired, biosensor_paired   start paired (false)

Test control lives on org.freedesktop.DBus.Mock (see sim/README.md and
sim/orvek-cm): SetReply, StartScaleSession, SetHealth, Announce, ResetState.
'''

import dbus
from gi.repository import GLib

from dbusmock import MOCK_IFACE

BUS_NAME = 'com.Orvek.Connectivity.Manager'
MAIN_OBJ = '/com/Orvek/Connectivity/Manager'
MAIN_IFACE = 'com.Orvek.Connectivity.Manager'
SYSTEM_BUS = True

SCALE_PAIRED = 5
SCALE_UNPAIRED = 4
SCALE_IDLE = 1
SCALE_TRANSMITTING = 3
BIO_CONNECTED = 0
BIO_PAIRING = 1
BIO_UNPAIRED = 6
BIO_PAIRED = 7

BAD_CONTACT = 0xFFFD

SCALES = [('Orvek Scale S2', 'C4:7F:51:0A:11:02'), ('Orvek Scale S2', 'C4:7F:51:0A:11:9E')]
BIOSENSORS = [('Orvek Band 4', 'E8:12:9A:33:40:01')]

PAIRING_METHODS = {
    'PairScale': 's',
    'PairBiosensor': 's',
    'UnpairScale': '',
    'UnpairBiosensor': '',
}


def _health(self, member, code):
    if member == 'ScaleHealth':
        self.scale_health = code
    else:
        self.biosensor_health = code
    self.EmitSignal(MAIN_IFACE, member, 'u', [dbus.UInt32(code)])


def _timer(self, delay_ms, action):
    '''One-shot timer that ResetState can cancel.'''
    def fire():
        self.timers.discard(source)
        action()
        return False
    source = GLib.timeout_add(delay_ms, fire)
    self.timers.add(source)


def _later(self, steps):
    '''Emit (member, code) health steps one pair_delay apart.'''
    delay = self.pair_delay_ms
    for i, (member, code) in enumerate(steps):
        _timer(self, delay * (i + 1), lambda m=member, c=code: _health(self, m, c))


def _after_call(self, member):
    if member == 'PairScale':
        _later(self, [('ScaleHealth', SCALE_PAIRED), ('ScaleHealth', SCALE_IDLE)])
    elif member == 'UnpairScale':
        _later(self, [('ScaleHealth', SCALE_UNPAIRED)])
    elif member == 'PairBiosensor':
        _later(self, [('BiosensorHealth', BIO_PAIRING), ('BiosensorHealth', BIO_PAIRED),
                      ('BiosensorHealth', BIO_CONNECTED)])
    elif member == 'UnpairBiosensor':
        _later(self, [('BiosensorHealth', BIO_UNPAIRED)])


def _install_method(self, member, mode):
    '''(Re)define a pairing method so that it answers in the given mode.'''
    in_sig = PAIRING_METHODS[member]

    def answer(obj, *args):
        if mode == 'error':
            raise dbus.exceptions.DBusException('simulated failure of ' + member,
                                                name=MAIN_IFACE + '.Error.Failed')
        _after_call(obj, member)
        if mode == 'string':
            return 'true'
        return mode == 'true'

    out_sig = 's' if mode == 'string' else 'b'
    self.AddMethod(MAIN_IFACE, member, in_sig, out_sig, answer)


def _announce(self):
    self.EmitSignal(MAIN_IFACE, 'AvailableScales', 'a(ss)', [dbus.Array(SCALES, signature='(ss)')])
    self.EmitSignal(MAIN_IFACE, 'AvailableBiosensors', 'a(ss)', [dbus.Array(BIOSENSORS, signature='(ss)')])
    return True


def _heartbeat(self):
    self.EmitSignal(MAIN_IFACE, 'ScaleHealth', 'u', [dbus.UInt32(self.scale_health)])
    self.EmitSignal(MAIN_IFACE, 'BiosensorHealth', 'u', [dbus.UInt32(self.biosensor_health)])
    return True


def _initial_state(mock):
    params = mock.parameters
    mock.scale_health = SCALE_IDLE if params.get('scale_paired', False) else SCALE_UNPAIRED
    mock.biosensor_health = BIO_CONNECTED if params.get('biosensor_paired', False) else BIO_UNPAIRED
    mock.props[MAIN_IFACE] = {
        'Version': dbus.String(params.get('Version', '2.3.1-sim')),
        'Biosensor': dbus.Array([('Orvek Band 4', dbus.Int16(1), 'ok', dbus.Int16(95))],
                                signature='(snsn)'),
    }
    for member in PAIRING_METHODS:
        _install_method(mock, member, 'true')


def load(mock, parameters):
    mock.parameters = dict(parameters)
    mock.pair_delay_ms = int(parameters.get('pair_delay_ms', 600))
    mock.timers = set()
    _initial_state(mock)

    announce_ms = int(parameters.get('announce_ms', 0))
    if announce_ms > 0:
        GLib.timeout_add(announce_ms, lambda: _announce(mock))
    heartbeat_ms = int(parameters.get('heartbeat_ms', 0))
    if heartbeat_ms > 0:
        GLib.timeout_add(heartbeat_ms, lambda: _heartbeat(mock))


@dbus.service.method(MOCK_IFACE, in_signature='ss', out_signature='')
def SetReply(self, member, mode):
    '''Make a pairing method answer "true", "false", "string" (signature s) or "error".'''
    if member not in PAIRING_METHODS:
        raise dbus.exceptions.DBusException('unknown method ' + member,
                                            name='org.freedesktop.DBus.Error.InvalidArgs')
    if mode not in ('true', 'false', 'string', 'error'):
        raise dbus.exceptions.DBusException('unknown mode ' + mode,
                                            name='org.freedesktop.DBus.Error.InvalidArgs')
    _install_method(self, member, mode)


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='')
def ResetState(self):
    '''Back to the state after start: replies, properties, no pending
    signals, empty call log (the periodic demo signals go on).'''
    for source in self.timers:
        GLib.source_remove(source)
    self.timers.clear()
    _initial_state(self)
    self.ClearCalls()


@dbus.service.method(MOCK_IFACE, in_signature='su', out_signature='')
def SetHealth(self, member, code):
    '''Emit ScaleHealth or BiosensorHealth and remember it for the heartbeat.'''
    _health(self, member, code)


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='')
def Announce(self):
    '''Emit AvailableScales and AvailableBiosensors once.'''
    _announce(self)


@dbus.service.method(MOCK_IFACE, in_signature='duu', out_signature='')
def StartScaleSession(self, weight, unit, step_ms):
    '''A weigh-in: transmitting, measuring, a bad-contact reading, complete, idle.'''
    readings = [
        (0.0, False, False, 0),
        (weight * 0.62, True, False, 0),
        (weight * 0.97, True, False, BAD_CONTACT),
        (weight * 0.99, True, False, 0),
        (weight, True, True, 0),
    ]

    def reading(values):
        w, in_progress, complete, contact = values
        self.EmitSignal(MAIN_IFACE, 'ScaleData', '(duqbb)',
                        [dbus.Struct((dbus.Double(round(w, 2)), dbus.UInt32(unit), dbus.UInt16(contact),
                                      dbus.Boolean(in_progress), dbus.Boolean(complete)),
                                     signature='duqbb')])
        return False

    _health(self, 'ScaleHealth', SCALE_TRANSMITTING)
    for i, values in enumerate(readings):
        _timer(self, step_ms * (i + 1), lambda v=values: reading(v))
    _timer(self, step_ms * (len(readings) + 1), lambda: _health(self, 'ScaleHealth', SCALE_IDLE))
