#!/usr/bin/env python3
"""Writes the seed inputs of the two D-Bus fuzz targets: raw connectivity
manager signals (whole messages) and Wi-Fi settings dictionaries (the body of
a GetSettings reply). Little-endian D-Bus marshalling, written out here so
the seeds do not depend on a binding."""
import os
import struct
import sys

ALIGN = {'y': 1, 'b': 4, 'n': 2, 'q': 2, 'i': 4, 'u': 4, 'x': 8, 't': 8, 'd': 8, 'h': 4,
         's': 4, 'o': 4, 'g': 1, 'a': 4, '(': 8, '{': 8, 'v': 1}
FIXED = {'y': '<B', 'b': '<I', 'n': '<h', 'q': '<H', 'i': '<i', 'u': '<I', 'x': '<q', 't': '<Q',
         'd': '<d', 'h': '<I'}


def split_types(sig):
    """'a{sv}s' -> ['a{sv}', 's']"""
    types, i = [], 0
    while i < len(sig):
        j = complete_type_end(sig, i)
        types.append(sig[i:j])
        i = j
    return types


def complete_type_end(sig, i):
    c = sig[i]
    if c == 'a':
        return complete_type_end(sig, i + 1)
    if c in '({':
        close = ')' if c == '(' else '}'
        depth, j = 0, i
        while True:
            if sig[j] in '({':
                depth += 1
            elif sig[j] in ')}':
                depth -= 1
                if depth == 0:
                    return j + 1
            j += 1
    return i + 1


class Writer:
    def __init__(self):
        self.buf = bytearray()

    def pad(self, n):
        while len(self.buf) % n:
            self.buf.append(0)

    def write(self, sig, value):
        c = sig[0]
        self.pad(ALIGN[c])
        if c in FIXED:
            self.buf += struct.pack(FIXED[c], int(value) if c == 'b' else value)
        elif c in 'so':
            data = value.encode()
            self.buf += struct.pack('<I', len(data)) + data + b'\0'
        elif c == 'g':
            data = value.encode()
            self.buf += struct.pack('<B', len(data)) + data + b'\0'
        elif c == 'v':
            inner, inner_value = value
            self.write('g', inner)
            self.write(inner, inner_value)
        elif c == 'a':
            element = sig[1:]
            at = len(self.buf)
            self.buf += b'\0\0\0\0'
            self.pad(ALIGN[element[0]])
            start = len(self.buf)
            items = value.items() if element[0] == '{' else value
            for item in items:
                self.write(element, item)
            struct.pack_into('<I', self.buf, at, len(self.buf) - start)
        elif c in '({':
            for member, item in zip(split_types(sig[1:-1]), value):
                self.write(member, item)
        else:
            raise ValueError(sig)


def body(signature, values):
    w = Writer()
    for sig, value in zip(split_types(signature), values):
        w.write(sig, value)
    return bytes(w.buf)


def message(kind, fields, signature, values, serial=7):
    payload = body(signature, values)
    header_fields = list(fields)
    if signature:
        header_fields.append((8, ('g', signature)))
    w = Writer()
    w.buf += b'l' + bytes([kind, 0, 1])
    w.write('u', len(payload))
    w.write('u', serial)
    w.write('a(yv)', header_fields)
    w.pad(8)
    return bytes(w.buf) + payload


def signal(member, signature, values, sender=':1.42', path='/com/Orvek/Connectivity/Manager',
           interface='com.Orvek.Connectivity.Manager'):
    fields = [(1, ('o', path)), (2, ('s', interface)), (3, ('s', member)), (7, ('s', sender))]
    return message(4, fields, signature, values)


def connectivity_seeds():
    scales = [('Scale S2', 'C4:7F:51:0A:11:02'), ('Küchenwaage', 'C4:7F:51:0A:11:03')]
    return {
        'scale-health': signal('ScaleHealth', 'u', [3]),
        'biosensor-health': signal('BiosensorHealth', 'u', [0]),
        'scale-data': signal('ScaleData', '(duqbb)', [(72.5, 1, 0xFFFD, True, False)]),
        'available-scales': signal('AvailableScales', 'a(ss)', [scales]),
        'available-biosensors-empty': signal('AvailableBiosensors', 'a(ss)', [[]]),
        'scale-health-wrong-signature': signal('ScaleHealth', 's', ['hi']),
        'scale-data-two-arguments': signal('ScaleData', 'du', [81.2, 1]),
        'biosensor-value': signal('Biosensor', 'v', [('a(snsn)', [('Band', 1, 'ok', 80), ('Band 2', -3, '', 95)])]),
        'version-value': signal('Version', 'v', [('s', '2.4.0')]),
        'other-interface': signal('ScaleHealth', 'u', [1], interface='org.example.Other'),
    }


def made_up_signals():
    """The target's short form: member index, signature, NUL, body."""
    members = ['ScaleHealth', 'BiosensorHealth', 'ScaleData', 'AvailableScales', 'AvailableBiosensors',
               'Biosensor', 'Version', 'Other']

    def made_up(member, signature, values):
        return bytes([members.index(member)]) + signature.encode() + b'\0' + body(signature, values)
    return {
        'made-up-scale-data': made_up('ScaleData', '(duqbb)', [(float('nan'), 0, 7, False, True)]),
        'made-up-available-scales': made_up('AvailableScales', 'a(ss)', [[('S', 'A'), ('', '')]]),
        'made-up-biosensor-value': made_up('Biosensor', 'v', [('a(snsn)', [('W', -32768, 'x', 32767)])]),
        'made-up-nested-value': made_up('Version', 'v', [('a{sv}', {'k': ('ao', ['/a', '/b'])})]),
    }


def saved_profile(extra_sections=(), psk='s3cr3t-in-the-dictionary'):
    sections = {
        'connection': {'id': ('s', 'Kitchen AP'), 'permissions': ('as', []),
                       'timestamp': ('t', 1718000000), 'type': ('s', '802-11-wireless'),
                       'autoconnect': ('b', True), 'uuid': ('s', '0f6a3c1e-5b7d-4e2a-9c44-1d2e3f405162')},
        '802-11-wireless': {'mac-address-blacklist': ('as', []), 'mode': ('s', 'infrastructure'),
                            'hidden': ('b', False), 'ssid': ('ay', list(b'Kitchen AP')), 'mtu': ('u', 0)},
        '802-11-wireless-security': {'auth-alg': ('s', 'open'), 'key-mgmt': ('s', 'wpa-psk'), 'psk': ('s', psk)},
        'ipv4': {'address-data': ('aa{sv}', []), 'dns-search': ('as', ['home.lan']), 'method': ('s', 'auto')},
        'ipv6': {'addr-gen-mode': ('i', 1), 'method': ('s', 'ignore')},
    }
    sections.update(extra_sections)
    return sections


def wifi_seeds():
    open_net = {
        'connection': {'id': ('s', 'Orvek-Guest'), 'type': ('s', '802-11-wireless'),
                       'uuid': ('s', 'a1b2c3d4-0000-4000-8000-000000000001')},
        '802-11-wireless': {'ssid': ('ay', list('Café-Gäste'.encode())), 'mode': ('s', 'infrastructure')},
        'ipv4': {'method': ('s', 'auto')},
        'ipv6': {'method': ('s', 'auto')},
    }
    no_ipv6 = dict(open_net)
    del no_ipv6['ipv6']
    bad_ssid = dict(open_net)
    bad_ssid['802-11-wireless'] = {'ssid': ('ay', [0x4b, 0xff, 0xfe]), 'mode': ('s', 'infrastructure')}
    hidden_text = dict(open_net)
    hidden_text['802-11-wireless'] = {'ssid': ('ay', list(b'Attic')), 'mode': ('s', 'adhoc'), 'hidden': ('s', 'yes')}
    odd_values = dict(open_net)
    odd_values['ipv4'] = {'method': ('a{sv}', {'k': ('(iy)', (1, 2))}), 'addresses': ('aau', [[1, 24, 0]])}
    odd_values['proxy'] = {'method': ('s', 'none'), 'pac-url': ('o', '/x'), 'sig': ('g', 'a{sv}')}
    seeds = {
        'saved-wpa-profile': saved_profile({'proxy': {'method': ('s', 'none')}}),
        'open-network': open_net,
        'missing-ipv6': no_ipv6,
        'ssid-not-utf8': bad_ssid,
        'hidden-not-boolean': hidden_text,
        'odd-value-types': odd_values,
    }
    return {name: body('a{sa{sv}}', [sections]) for name, sections in seeds.items()}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    signals = connectivity_seeds()
    signals.update(made_up_signals())
    for target, seeds in (('connectivity_signal', signals), ('wifi_record', wifi_seeds())):
        folder = os.path.join(here, target, 'corpus')
        os.makedirs(folder, exist_ok=True)
        for name, data in seeds.items():
            with open(os.path.join(folder, name), 'wb') as f:
                f.write(data)
    return 0


if __name__ == '__main__':
    sys.exit(main())
