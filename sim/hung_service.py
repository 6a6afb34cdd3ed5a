#!/usr/bin/python3
'''Owns a bus name on the system bus and never answers anything sent to it.

Used to stand in for a service that is present but hung (start-up tests).
The process never reads its connection, so calls wait for their time-out.
Another process may take the name over (as a service that comes back would);
this one then stays connected, and calls it already got stay unanswered.
'''

import signal
import sys

import dbus.bus

bus = dbus.bus.BusConnection(dbus.bus.BusConnection.TYPE_SYSTEM)
if bus.request_name(sys.argv[1], dbus.bus.NAME_FLAG_DO_NOT_QUEUE | dbus.bus.NAME_FLAG_ALLOW_REPLACEMENT) != dbus.bus.REQUEST_NAME_REPLY_PRIMARY_OWNER:
    sys.exit('cannot own ' + sys.argv[1])
while True:
    signal.pause()
