#!/usr/bin/python3
'''Runs python-dbusmock like "python3 -m dbusmock ARGS", but the process stops
itself (SIGSTOP) as soon as it owns its bus name, before it has loaded its
template or read a single message: a service that has taken its name and
hangs. SIGCONT ("nm-sim resume") lets it go on; the calls it got meanwhile
are then answered late, in order.
'''

import os
import runpy
import signal
import sys

import dbus.service

_take_name = dbus.service.BusName.__init__


def _take_name_then_stop(self, *args, **kwargs):
    _take_name(self, *args, **kwargs)
    os.kill(os.getpid(), signal.SIGSTOP)


dbus.service.BusName.__init__ = _take_name_then_stop
sys.argv = ['dbusmock'] + sys.argv[1:]
runpy.run_module('dbusmock', run_name='__main__', alter_sys=True)
