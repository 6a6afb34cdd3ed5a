#!/usr/bin/env python3
'''Write a C++ header of names and signatures from D-Bus introspection XML.

    generate_interface_header.py --namespace NAME INTERFACE.xml OUTPUT.h

The XML holds one <interface>. The header gets, in namespace NAME:
  name                                 the interface name
  Signal::<Member>::member, signature  the arguments' signature, joined
  Method::<Member>::member, inSignature, outSignature
  Property::<Name>::name, signature
and the same as lists in the file's order (allSignals, allMethods,
allProperties). A malformed file stops the build with a message.
The output is rewritten only when it changes.
'''

import argparse
import re
import sys
import xml.etree.ElementTree as ElementTree

MEMBER = re.compile(r'[A-Za-z_][A-Za-z0-9_]*\Z')
INTERFACE = re.compile(r'[A-Za-z_][A-Za-z0-9_]*(\.[A-Za-z_][A-Za-z0-9_]*)+\Z')
BASIC_TYPES = 'ybnqiuxtdsogh'


class InterfaceError(Exception):
    pass


def complete_type_end(signature, start):
    '''Index just past the single complete type that starts at `start`.'''
    if start >= len(signature):
        raise InterfaceError(f'signature "{signature}" ends inside a type')
    code = signature[start]
    if code in BASIC_TYPES or code == 'v':
        return start + 1
    if code == 'a':
        if signature[start + 1:start + 2] == '{':
            key = signature[start + 2:start + 3]
            if not key or key not in BASIC_TYPES:
                raise InterfaceError(f'signature "{signature}": a dictionary key must be a basic type')
            end = complete_type_end(signature, start + 3)
            if signature[end:end + 1] != '}':
                raise InterfaceError(f'signature "{signature}": a dictionary entry holds a key and one value')
            return end + 1
        return complete_type_end(signature, start + 1)
    if code == '(':
        end = start + 1
        if signature[end:end + 1] == ')':
            raise InterfaceError(f'signature "{signature}": empty struct')
        while signature[end:end + 1] != ')':
            end = complete_type_end(signature, end)
        return end + 1
    raise InterfaceError(f'signature "{signature}": unknown type code "{code}"')


def single_type(text, where):
    if not text or complete_type_end(text, 0) != len(text):
        raise InterfaceError(f'{where}: "{text}" is not one complete type')
    return text


def checked_name(text, pattern, where):
    if not text or not pattern.match(text):
        raise InterfaceError(f'{where}: bad name "{text}"')
    return text


def joined_types(element, direction, where):
    '''The signature of the element's arguments in that direction.'''
    default = 'out' if element.tag == 'signal' else 'in'
    types = []
    for arg in element.findall('arg'):
        if arg.get('direction', default) == direction:
            types.append(single_type(arg.get('type', ''), f'{where} argument "{arg.get("name", "")}"'))
    return ''.join(types)


def unique(names, kind):
    seen = set()
    for name in names:
        if name in seen:
            raise InterfaceError(f'{kind} "{name}" appears twice')
        seen.add(name)


def read_interface(path):
    interfaces = ElementTree.parse(path).getroot().findall('interface')
    if len(interfaces) != 1:
        raise InterfaceError(f'expected one <interface>, found {len(interfaces)}')
    interface = interfaces[0]
    name = checked_name(interface.get('name', ''), INTERFACE, 'interface')
    signals = []
    for element in interface.findall('signal'):
        member = checked_name(element.get('name', ''), MEMBER, 'signal')
        signals.append((member, joined_types(element, 'out', member)))
    methods = []
    for element in interface.findall('method'):
        member = checked_name(element.get('name', ''), MEMBER, 'method')
        methods.append((member, joined_types(element, 'in', member), joined_types(element, 'out', member)))
    properties = []
    for element in interface.findall('property'):
        prop = checked_name(element.get('name', ''), MEMBER, 'property')
        properties.append((prop, single_type(element.get('type', ''), prop)))
    unique([s[0] for s in signals], 'signal')
    unique([m[0] for m in methods], 'method')
    unique([p[0] for p in properties], 'property')
    return name, signals, methods, properties


def struct(name, fields):
    lines = [f'struct {name}', '{']
    lines += [f'    static constexpr const char *{field} = "{value}";' for field, value in fields]
    lines.append('};')
    return lines


def header(namespace, source, interface):
    name, signals, methods, properties = interface
    out = [f'// Generated from {source} by generate_interface_header.py: edit the XML.',
           '#pragma once', '', '#include <array>', '',
           f'namespace {namespace} {{', '',
           f'inline constexpr const char *name = "{name}";', '',
           '// Each signal: its member name and the signature of its arguments.',
           'namespace Signal {']
    for member, signature in signals:
        out += struct(member, [('member', member), ('signature', signature)])
    out += ['} // namespace Signal', '',
            '// Each method: its member name, the signatures of its arguments and of its reply.',
            'namespace Method {']
    for member, in_signature, out_signature in methods:
        out += struct(member, [('member', member), ('inSignature', in_signature),
                               ('outSignature', out_signature)])
    out += ['} // namespace Method', '',
            '// Each property: its name and the signature of its value.',
            'namespace Property {']
    for prop, signature in properties:
        out += struct(prop, [('name', prop), ('signature', signature)])
    out += ['} // namespace Property', '',
            '// The same as lists, in the order of the XML.',
            'struct SignalEntry { const char *member; const char *signature; };',
            'struct MethodEntry { const char *member; const char *inSignature; const char *outSignature; };',
            'struct PropertyEntry { const char *name; const char *signature; };', '']

    def entries(kind, items, fields):
        return ['    {' + ', '.join(f'{kind}::{item}::{field}' for field in fields) + '},' for item in items]

    out += [f'inline constexpr std::array<SignalEntry, {len(signals)}> allSignals{{{{']
    out += entries('Signal', [s[0] for s in signals], ['member', 'signature'])
    out += ['}};', f'inline constexpr std::array<MethodEntry, {len(methods)}> allMethods{{{{']
    out += entries('Method', [m[0] for m in methods], ['member', 'inSignature', 'outSignature'])
    out += ['}};', f'inline constexpr std::array<PropertyEntry, {len(properties)}> allProperties{{{{']
    out += entries('Property', [p[0] for p in properties], ['name', 'signature'])
    out += ['}};', '', f'}} // namespace {namespace}', '']
    return '\n'.join(out)


def write_if_changed(path, text):
    try:
        with open(path, encoding='utf-8') as current:
            if current.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path, 'w', encoding='utf-8') as output:
        output.write(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n', 1)[0])
    parser.add_argument('--namespace', required=True)
    parser.add_argument('xml')
    parser.add_argument('output')
    args = parser.parse_args()
    try:
        interface = read_interface(args.xml)
    except (InterfaceError, ElementTree.ParseError) as error:
        sys.exit(f'{args.xml}: {error}')
    source = args.xml.replace('\\', '/').rsplit('/', 1)[-1]
    write_if_changed(args.output, header(args.namespace, source, interface))


if __name__ == '__main__':
    main()
