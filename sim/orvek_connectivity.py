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
sim/orvek-cm): SetReply, SetReplyTimed, SetReplyHeld, Release, StartScaleSession, SetHealth,
Announce, Advertise, AdvertiseSized, Flood, ResetState, GetLaunch, Exit.

The interface name, the signatures of the signals it sends, of its methods
and of its properties come from the client's introspection XML
(src/services/connectivity/com.Orvek.Connectivity.Manager.xml, through
orvek_interface.py): values are converted to those types when sent.

The process exits when it loses the bus name (a fresh stand-in took it
over) and, like every dbusmock process, when the bus goes away.
'''

import importlib.util
import json
import os
import sys
import time
import xml.etree.ElementTree as ElementTree

import dbus
import dbus.lowlevel
from gi.repository import GLib

from dbusmock import MOCK_IFACE
from dbusmock import mockobject


def _load_interface():
    '''orvek_interface.py next to this file (dbusmock loads a template by
    its path, so sim/ is not on the import path).'''
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'orvek_interface.py')
    spec = importlib.util.spec_from_file_location('orvek_interface', path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


INTERFACE = _load_interface()

BUS_NAME = 'com.Orvek.Connectivity.Manager'
MAIN_OBJ = '/com/Orvek/Connectivity/Manager'
MAIN_IFACE = INTERFACE.NAME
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
BIOSENSORS = [('Orvek Band 4', 'E8:12:9A:33:40:01'), ('Orvek Band 4', 'E8:12:9A:33:40:5C')]

# member -> (argument signature, reply signature)
PAIRING_METHODS = INTERFACE.METHODS
REPLY_MODES = ('true', 'false', 'string', 'error', 'never')
# The reply of mode "string": "true" as text instead of the boolean.
WRONG_REPLY_SIGNATURE = 's'

# Generated device lists (Advertise): the first three bytes of their ids.
ADVERTISE_KINDS = {
    'scales': ('AvailableScales', 'Orvek Scale', 'C4:7F:51'),
    'biosensors': ('AvailableBiosensors', 'Orvek Band', 'E8:12:9A'),
}
MAX_ADVERTISED = 100000
# AdvertiseSized: what one signal may carry, names and ids together, well
# inside D-Bus's 128 MiB message limit.
MAX_ADVERTISED_CHARS = 64 * 1024 * 1024

# Floods send in batches on a short timer; the limits keep a typo from
# tying up the bus for hours.
FLOOD_TICK_MS = 10
FLOOD_MAX_BATCH = 2000
FLOOD_MAX_RATE = 100000
FLOOD_MAX_SIGNALS = 1000000


def _invalid(text):
    return dbus.exceptions.DBusException(text, name='org.freedesktop.DBus.Error.InvalidArgs')


def _emit(self, member, *values):
    '''Send a signal of the service with its signature from the XML.'''
    self.EmitSignal(MAIN_IFACE, member, INTERFACE.SIGNALS[member], list(values))


def _health(self, member, code):
    if member == 'ScaleHealth':
        self.scale_health = code
    else:
        self.biosensor_health = code
    _emit(self, member, code)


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


def _log_call(self, member, args):
    '''The call log and MethodCalled signal that dbusmock keeps for its own methods.'''
    self.log(member + mockobject._format_args(args))  # pylint: disable=protected-access
    self.call_log.append((int(time.time()), member, args))
    self.MethodCalled(member, args)


def _install_method(self, member, mode, delay_ms=0, times=0, held=False):
    '''(Re)define a pairing method so that it answers in the given mode,
    delay_ms after the call arrives, or when Release asks for it if held;
    with times > 0 only the next `times` calls do, and later ones answer
    "true" at once again. The answer goes out through dbus-python's
    asynchronous reply callbacks, so a call can wait or stay unanswered.'''
    in_sig, out_sig = PAIRING_METHODS[member]
    if mode == 'string':
        out_sig = WRONG_REPLY_SIGNATURE
    left = [times]

    def handle(obj, args, ok, err):
        _log_call(obj, member, args)
        if left[0] > 0:
            left[0] -= 1
            if left[0] == 0:
                # This call still gets the mode; the next one "true".
                _install_method(obj, member, 'true')
        if mode == 'never':
            # Holding the callbacks keeps the call pending for good.
            obj.unanswered.append((ok, err))
            return
        generation = obj.generation

        def answer():
            if mode == 'error':
                err(dbus.exceptions.DBusException('simulated failure of ' + member,
                                                  name=MAIN_IFACE + '.Error.Failed'))
                return
            # A reset between call and answer drops the follow-up signals, not
            # the answer; a refusal ("false") has none.
            if obj.generation == generation and mode != 'false':
                _after_call(obj, member)
            ok('true' if mode == 'string' else mode == 'true')

        if held:
            obj.held.setdefault(member, []).append(answer)
        elif delay_ms > 0:
            # Not in obj.timers: ResetState must not leave a call without its answer.
            GLib.timeout_add(delay_ms, lambda: answer() and False)
        else:
            answer()

    arguments = len(list(dbus.Signature(in_sig)))
    if arguments == 1:
        def method(obj, device_id, ok, err):
            handle(obj, [device_id], ok, err)
    elif arguments == 0:
        def method(obj, ok, err):
            handle(obj, [], ok, err)
    else:
        raise ValueError(f'{member}: the stand-in answers methods of at most one argument, not "{in_sig}"')
    method.__name__ = member
    dbus_method = dbus.service.method(MAIN_IFACE, in_signature=in_sig, out_signature=out_sig,
                                      async_callbacks=('ok', 'err'))(method)
    # Registered the way dbusmock's AddMethod registers, so introspection and lookup see it.
    self.methods.setdefault(MAIN_IFACE, {})[member] = (in_sig, out_sig, '', dbus_method)
    setattr(self.__class__, member, dbus_method)


def _device_list(self, member, devices):
    _emit(self, member, devices)


def _announce(self):
    _device_list(self, 'AvailableScales', SCALES)
    _device_list(self, 'AvailableBiosensors', BIOSENSORS)
    return True


def _heartbeat(self):
    _emit(self, 'ScaleHealth', self.scale_health)
    _emit(self, 'BiosensorHealth', self.biosensor_health)
    return True


def _initial_state(mock):
    params = mock.parameters
    mock.scale_health = SCALE_IDLE if params.get('scale_paired', False) else SCALE_UNPAIRED
    mock.biosensor_health = BIO_CONNECTED if params.get('biosensor_paired', False) else BIO_UNPAIRED
    types = INTERFACE.PROPERTIES
    mock.props[MAIN_IFACE] = {
        'Version': INTERFACE.typed(types['Version'], params.get('Version', '2.3.1-sim'))[0],
        'Biosensor': INTERFACE.typed(types['Biosensor'], [('Orvek Band 4', 1, 'ok', 95)])[0],
    }
    for member in PAIRING_METHODS:
        _install_method(mock, member, 'true')


def _exit_now(mock):
    '''Leave the bus at once; the bus drops the name with the connection.'''
    mock.log('exit')
    if mock.logfile:
        mock.logfile.flush()
    sys.stdout.flush()
    mock.bus_name.get_bus().flush()
    os._exit(0)  # pylint: disable=protected-access


def _on_name_lost(mock, name):
    # A fresh stand-in took the name over: this one is the old service and goes.
    if name == BUS_NAME:
        GLib.idle_add(lambda: _exit_now(mock))


def _declare_signals(mock):
    '''dbusmock's introspection lists the methods and properties the stand-in
    serves, not the signals it sends: add those, as the service declares them.'''
    @dbus.service.method(dbus.INTROSPECTABLE_IFACE, in_signature='', out_signature='s',
                         path_keyword='object_path', connection_keyword='connection')
    def introspect(obj, object_path, connection):
        tree = ElementTree.fromstring(mockobject.DBusMockObject.Introspect(obj, object_path, connection))
        interface = tree.find(f"interface[@name='{MAIN_IFACE}']")
        if interface is None:
            interface = ElementTree.SubElement(tree, 'interface', {'name': MAIN_IFACE})
        for member, args in INTERFACE.SIGNAL_ARGS.items():
            signal = ElementTree.SubElement(interface, 'signal', {'name': member})
            for name, arg_type in args:
                ElementTree.SubElement(signal, 'arg', {'name': name, 'type': arg_type})
        return ElementTree.tostring(tree, encoding='unicode')

    # Looked up before the class's own Introspect (see dbusmock's method lookup).
    mock.methods.setdefault(dbus.INTROSPECTABLE_IFACE, {})['Introspect'] = ('', 's', '', introspect)


def load(mock, parameters):
    mock.parameters = dict(parameters)
    mock.pair_delay_ms = int(parameters.get('pair_delay_ms', 600))
    mock.timers = set()
    mock.floods = []
    mock.unanswered = []
    mock.held = {}               # member -> answers waiting for Release
    mock.generation = 0
    _initial_state(mock)
    _declare_signals(mock)

    announce_ms = int(parameters.get('announce_ms', 0))
    if announce_ms > 0:
        GLib.timeout_add(announce_ms, lambda: _announce(mock))
    heartbeat_ms = int(parameters.get('heartbeat_ms', 0))
    if heartbeat_ms > 0:
        GLib.timeout_add(heartbeat_ms, lambda: _heartbeat(mock))

    mock.bus_name.get_bus().add_signal_receiver(
        lambda name: _on_name_lost(mock, name), signal_name='NameLost',
        dbus_interface='org.freedesktop.DBus', path='/org/freedesktop/DBus')


@dbus.service.method(MOCK_IFACE, in_signature='ssu', out_signature='')
def SetReplyTimed(self, member, mode, delay_ms):
    '''Make a pairing method answer "true", "false", "string" (signature s)
    or "error", delay_ms after each call, or "never".'''
    SetReplyCounted(self, member, mode, delay_ms, 0)


@dbus.service.method(MOCK_IFACE, in_signature='ssuu', out_signature='')
def SetReplyCounted(self, member, mode, delay_ms, times):
    '''SetReplyTimed for the next `times` calls only (0: all of them); the
    calls after those answer "true" at once.'''
    if member not in PAIRING_METHODS:
        raise _invalid('unknown method ' + member)
    if mode not in REPLY_MODES:
        raise _invalid('unknown mode ' + mode)
    _install_method(self, member, mode, int(delay_ms), int(times))


@dbus.service.method(MOCK_IFACE, in_signature='ssu', out_signature='')
def SetReplyHeld(self, member, mode, times):
    '''Make a pairing method hold each call until Release(member), then
    answer it in the given mode (as SetReplyTimed) with its follow-ups; with
    times > 0 only the next `times` calls, as SetReplyCounted.'''
    if member not in PAIRING_METHODS:
        raise _invalid('unknown method ' + member)
    if mode not in REPLY_MODES or mode == 'never':
        raise _invalid('unknown mode ' + mode)
    _install_method(self, member, mode, times=int(times), held=True)


@dbus.service.method(MOCK_IFACE, in_signature='s', out_signature='u')
def Release(self, member):
    '''Answer the calls of a method that SetReplyHeld holds, oldest first;
    returns how many were answered.'''
    if member not in PAIRING_METHODS:
        raise _invalid('unknown method ' + member)
    answers = self.held.pop(member, [])
    for answer in answers:
        answer()
    return dbus.UInt32(len(answers))


@dbus.service.method(MOCK_IFACE, in_signature='ss', out_signature='')
def SetReply(self, member, mode):
    '''SetReplyTimed without delay.'''
    SetReplyTimed(self, member, mode, 0)


def _stop_floods(self):
    for flood in list(self.floods):
        flood.finish()


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='')
def ResetState(self):
    '''Back to the state after start: replies, properties, no pending
    signals, empty call log (the periodic demo signals go on). Calls that
    are waiting for a delayed answer still get it; held calls wait for
    Release; calls left unanswered ("never") stay so.'''
    for source in self.timers:
        GLib.source_remove(source)
    self.timers.clear()
    _stop_floods(self)
    self.generation += 1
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


@dbus.service.method(MOCK_IFACE, in_signature='sus', out_signature='')
def Advertise(self, kind, count, prefix):
    '''Emit one AvailableScales ("scales") or AvailableBiosensors ("biosensors")
    with count generated devices named "PREFIX 1".."PREFIX count".'''
    if kind not in ADVERTISE_KINDS:
        raise _invalid('unknown kind ' + kind + ' (scales or biosensors)')
    if count > MAX_ADVERTISED:
        raise _invalid(f'at most {MAX_ADVERTISED} devices')
    _device_list(self, ADVERTISE_KINDS[kind][0], _generated_devices(kind, count, prefix, 0))


def _generated_devices(kind, count, prefix, length):
    '''"PREFIX 1".."PREFIX count" with distinct ids; with a length, each name
    padded with "-" and each id with "0" to that many characters.'''
    _member, default_prefix, oui = ADVERTISE_KINDS[kind]
    prefix = prefix or default_prefix
    return [(f'{prefix} {i}'.ljust(length, '-'),
             f'{oui}:{i >> 16 & 0xFF:02X}:{i >> 8 & 0xFF:02X}:{i & 0xFF:02X}'.ljust(length, '0'))
            for i in range(1, count + 1)]


@dbus.service.method(MOCK_IFACE, in_signature='susu', out_signature='')
def AdvertiseSized(self, kind, count, prefix, length):
    '''Advertise, each name and id padded to length characters: a peer
    that sends far longer names than any device has.'''
    if kind not in ADVERTISE_KINDS:
        raise _invalid('unknown kind ' + kind + ' (scales or biosensors)')
    if count > MAX_ADVERTISED:
        raise _invalid(f'at most {MAX_ADVERTISED} devices')
    if count * length * 2 > MAX_ADVERTISED_CHARS:
        raise _invalid(f'at most {MAX_ADVERTISED_CHARS} characters in one signal')
    _device_list(self, ADVERTISE_KINDS[kind][0], _generated_devices(kind, count, prefix, length))


class _Flood:
    '''count health signals spread evenly over the given seconds, sent in
    batches from a GLib timer.'''

    def __init__(self, mock, member, codes, rate, seconds, done):
        self.mock = mock
        self.member = member
        self.signature = INTERFACE.SIGNALS[member]
        # Signal i carries codes[i % len(codes)].
        self.codes = codes
        self.code = codes[-1]
        self.rate = rate
        self.total = int(round(rate * seconds))
        self.sent = 0
        self.done = done
        self.start = time.monotonic()
        self.source = GLib.timeout_add(FLOOD_TICK_MS, self.tick)
        mock.floods.append(self)
        mock.log(f'flood {member} {codes}: {self.total} signals at {rate}/s')

    def tick(self):
        due = min(self.total, int((time.monotonic() - self.start) * self.rate) + 1)
        batch = min(due - self.sent, FLOOD_MAX_BATCH)
        connections = [location[0] for location in self.mock.locations]
        for i in range(batch):
            # Built directly: EmitSignal's checks and log line cost more than the send.
            msg = dbus.lowlevel.SignalMessage(MAIN_OBJ, MAIN_IFACE, self.member)
            msg.append(self.codes[(self.sent + i) % len(self.codes)], signature=self.signature)
            for conn in connections:
                conn.send_message(msg)
        self.sent += max(batch, 0)
        if self.sent >= self.total:
            self.source = None
            self.finish()
            return False
        return True

    def finish(self):
        if self.source is not None:
            GLib.source_remove(self.source)
            self.source = None
        if self in self.mock.floods:
            self.mock.floods.remove(self)
        self.code = self.codes[(self.sent - 1) % len(self.codes)] if self.sent else self.codes[0]
        if self.member == 'ScaleHealth':
            self.mock.scale_health = self.code
        else:
            self.mock.biosensor_health = self.code
        self.mock.log(f'flood {self.member} over: {self.sent} of {self.total} sent')
        self.done()


@dbus.service.method(MOCK_IFACE, in_signature='sauudb', out_signature='', async_callbacks=('ok', 'err'))
def Flood(self, member, codes, rate, seconds, wait, ok, err):
    '''Emit ScaleHealth or BiosensorHealth rate times a second for the given
    seconds, taking the codes in turn. Answers at once, or when the flood is
    over if wait.'''
    if not codes:
        raise _invalid('flood needs at least one code')
    codes = [int(c) for c in codes]
    if member not in ('ScaleHealth', 'BiosensorHealth'):
        raise _invalid('flood ScaleHealth or BiosensorHealth, not ' + member)
    if rate < 1 or rate > FLOOD_MAX_RATE:
        raise _invalid(f'rate between 1 and {FLOOD_MAX_RATE} a second')
    if seconds <= 0 or rate * seconds > FLOOD_MAX_SIGNALS:
        raise _invalid(f'seconds above 0 and at most {FLOOD_MAX_SIGNALS} signals')
    del err
    if wait:
        _Flood(self, member, codes, rate, seconds, ok)
    else:
        _Flood(self, member, codes, rate, seconds, lambda: None)
        ok()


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
        _emit(self, 'ScaleData', (round(w, 2), unit, contact, in_progress, complete))
        return False

    _health(self, 'ScaleHealth', SCALE_TRANSMITTING)
    for i, values in enumerate(readings):
        _timer(self, step_ms * (i + 1), lambda v=values: reading(v))
    _timer(self, step_ms * (len(readings) + 1), lambda: _health(self, 'ScaleHealth', SCALE_IDLE))


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='s')
def GetLaunch(self):
    '''How this process was started (JSON: argv, log), to start another like it.'''
    log = None
    try:
        target = os.readlink('/proc/self/fd/1')
        if os.path.isfile(target):
            log = target
    except OSError:
        pass
    argv = [sys.executable, '-m', 'dbusmock'] + sys.argv[1:]
    return json.dumps({'argv': argv, 'log': log})


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='')
def Exit(self):
    '''Answer, then leave the bus and end the process.'''
    GLib.idle_add(lambda: _exit_now(self))
