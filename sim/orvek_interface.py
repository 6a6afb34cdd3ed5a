'''The connectivity manager's D-Bus interface, read from the introspection XML
the shell's client is generated from
(src/services/connectivity/com.Orvek.Connectivity.Manager.xml), so that the
stand-in and orvek-cm use the client's names and signatures.

    NAME        the interface name
    SIGNALS     member -> signature of its arguments, joined
    SIGNAL_ARGS member -> [(argument name, type), ...]
    METHODS     member -> (argument signature, reply signature)
    PROPERTIES  name -> signature of its value
'''

import os
import xml.etree.ElementTree as ElementTree

import dbus.lowlevel

XML_PATH = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, 'src', 'services',
                                         'connectivity', 'com.Orvek.Connectivity.Manager.xml'))


def _args(element, direction):
    # Arguments without a direction are "in" for methods and "out" for signals.
    default = 'out' if element.tag == 'signal' else 'in'
    return [(arg.get('name', ''), arg.get('type')) for arg in element.findall('arg')
            if arg.get('direction', default) == direction]


def _signature(args):
    return ''.join(arg_type for _name, arg_type in args)


def _read(path):
    interfaces = ElementTree.parse(path).getroot().findall('interface')
    if len(interfaces) != 1:
        raise ValueError(f'{path}: expected one <interface>, found {len(interfaces)}')
    interface = interfaces[0]
    signal_args = {s.get('name'): _args(s, 'out') for s in interface.findall('signal')}
    methods = {m.get('name'): (_signature(_args(m, 'in')), _signature(_args(m, 'out')))
               for m in interface.findall('method')}
    properties = {p.get('name'): p.get('type') for p in interface.findall('property')}
    return interface.get('name'), signal_args, methods, properties


NAME, SIGNAL_ARGS, METHODS, PROPERTIES = _read(XML_PATH)
SIGNALS = {member: _signature(args) for member, args in SIGNAL_ARGS.items()}


def typed(signature, *values):
    '''The values as the D-Bus types of the signature (dbus-python checks them
    on the way: a value that does not fit raises).'''
    message = dbus.lowlevel.MethodCallMessage('a.b', '/a', 'a.b', 'a')
    message.append(signature=signature, *values)
    return message.get_args_list()
